#include "application/FadeAnimator.h"

namespace tavrel
{

namespace
{
    constexpr int stepsPerSecond = 50;
}

//==============================================================================
/** Stands in for a component that fades out: an image of it, behind it in its parent, taking
    no clicks, no focus and no place among the accessible elements. */
class FadeAnimator::Snapshot final : public juce::Component
{
public:
    explicit Snapshot (juce::Component& original)
    {
        setWantsKeyboardFocus (false);
        setBounds (original.getBounds());
        setTransform (original.getTransform());
        setAlpha (original.getAlpha());
        setInterceptsMouseClicks (false, false);
        original.getParentComponent()->addAndMakeVisible (this);

        // As sharp as the original on the display it is on.
        float scale = juce::Component::getApproximateScaleFactorForComponent (&original);

        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
            scale *= (float) display->scale;

        image = original.createComponentSnapshot (original.getLocalBounds(), false, scale);
        toBehind (&original);
    }

    void paint (juce::Graphics& g) override
    {
        g.setOpacity (1.0f);
        g.drawImageTransformed (image, juce::AffineTransform::scale ((float) getWidth() / (float) juce::jmax (1, image.getWidth()),
                                                                     (float) getHeight() / (float) juce::jmax (1, image.getHeight())),
                                false);
    }

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return createIgnoredAccessibilityHandler (*this);
    }

    juce::Image image;
};

//==============================================================================
struct FadeAnimator::Fade
{
    juce::Component::SafePointer<juce::Component> component;
    std::unique_ptr<Snapshot> snapshot; // during a fade-out of a component that was showing
    float startAlpha = 0.0f, targetAlpha = 1.0f;
    double startMs = 0.0, lengthMs = 1.0;

    /** Whether the fade goes on after this step. */
    bool stepTo (double nowMs)
    {
        juce::Component* faded = snapshot != nullptr ? snapshot.get() : component.getComponent();
        const double progress = (nowMs - startMs) / lengthMs;

        if (faded == nullptr || startAlpha == targetAlpha || progress < 0.0 || progress >= 1.0)
        {
            finish();
            return false;
        }

        faded->setAlpha ((float) (startAlpha + (targetAlpha - startAlpha) * progress));
        return true;
    }

    /** The end state: the target opacity, and a faded-out component stays hidden. */
    void finish()
    {
        if (component == nullptr)
            return;

        component->setAlpha (targetAlpha);

        if (snapshot != nullptr)
            component->setVisible (targetAlpha > 0.0f);
    }
};

//==============================================================================
FadeAnimator::FadeAnimator() : clock (juce::Time::getMillisecondCounterHiRes) {}

FadeAnimator::~FadeAnimator() = default;

void FadeAnimator::fadeIn (juce::Component& component, int milliseconds)
{
    if (component.isVisible() && component.getAlpha() == 1.0f)
        return;

    component.setAlpha (0.0f);
    component.setVisible (true);
    start (component, 1.0f, milliseconds, false);
}

void FadeAnimator::fadeOut (juce::Component& component, int milliseconds)
{
    // A snapshot needs somewhere to stand; a component that is not on screen just hides.
    if (component.isShowing() && milliseconds > 0 && component.getParentComponent() != nullptr)
        start (component, 0.0f, milliseconds, true);

    component.setVisible (false);
}

void FadeAnimator::start (juce::Component& component, float targetAlpha, int milliseconds, bool withSnapshot)
{
    // A component has one fade at a time: a new one takes over from where the last one was.
    auto* fade = findFade (component);

    if (fade == nullptr)
    {
        fades.push_back (std::make_unique<Fade>());
        fade = fades.back().get();
        fade->component = &component;
    }

    fade->snapshot.reset();
    fade->startAlpha = component.getAlpha();
    fade->targetAlpha = targetAlpha;
    fade->startMs = clock();
    fade->lengthMs = juce::jmax (1, milliseconds);

    if (withSnapshot)
        fade->snapshot = std::make_unique<Snapshot> (component);

    if (! isTimerRunning())
        startTimerHz (stepsPerSecond);
}

void FadeAnimator::cancelAnimation (juce::Component& component, bool moveToFinalState)
{
    for (auto it = fades.begin(); it != fades.end(); ++it)
    {
        if ((*it)->component == &component)
        {
            if (moveToFinalState)
                (*it)->finish();

            fades.erase (it);
            return;
        }
    }
}

void FadeAnimator::cancelAllAnimations (bool moveToFinalState)
{
    if (moveToFinalState)
        for (auto it = fades.rbegin(); it != fades.rend(); ++it)
            (*it)->finish();

    fades.clear();
}

bool FadeAnimator::isAnimating (const juce::Component& component) const
{
    return findFade (component) != nullptr;
}

FadeAnimator::Fade* FadeAnimator::findFade (const juce::Component& component) const
{
    for (const auto& fade : fades)
        if (fade->component == &component)
            return fade.get();

    return nullptr;
}

void FadeAnimator::setClock (Clock newClock)
{
    jassert (fades.empty()); // a running fade began on the old clock
    clock = std::move (newClock);
}

void FadeAnimator::update()
{
    const double now = clock();

    for (size_t i = 0; i < fades.size();)
    {
        if (fades[i]->stepTo (now))
            ++i;
        else
            fades.erase (fades.begin() + (std::ptrdiff_t) i);
    }

    if (fades.empty())
        stopTimer();
}

} // namespace tavrel
