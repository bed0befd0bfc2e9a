/*
 * Entry point: the macro creates and runs tavrel::Application as the JUCE application.
 */
#include "application/Application.h"

START_JUCE_APPLICATION (tavrel::Application)
