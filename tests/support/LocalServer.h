#pragma once

#include <juce_core/juce_core.h>

namespace tavrel::test
{

/** A one-connection HTTP server on 127.0.0.1: replies with the given body, or never replies. */
class LocalServer final : public juce::Thread
{
public:
    explicit LocalServer (juce::String replyBody, bool stall = false);
    ~LocalServer() override;

    /** The version page on this server. */
    juce::URL url() const;

    void run() override;

private:
    juce::StreamingSocket listener;
    juce::String body;
    bool stalls;
};

} // namespace tavrel::test
