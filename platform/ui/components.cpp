// The UI components' own small rules and their registration for data files.
#include <algorithm>
#include <cmath>

#include "platform/core/camera.h"
#include "platform/core/reflect.h"
#include "platform/core/time.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_system.h"

namespace ty {

// ---- Canvas ---------------------------------------------------------------------

float Canvas::scaleFactor() const {
    // Without referenceResolution and a screen size above zero the scale is 1. The tests are
    // written as !(x > 0) so that not-a-number fails them too, which keeps log2() and the division
    // in size() away from values they cannot use.
    Vector2 screenSize = screen::size();
    if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0) || !(screenSize.x > 0) || !(screenSize.y > 0))
        return 1;
    float match = mathf::clamp01(matchWidthOrHeight);
    // The logarithms make doubling and halving cancel out. A 1920 x 1080 reference on a 3840 x 540
    // screen gives 1 and -1; a match of 0.5 blends them to 0, so the scale is 1, where the plain
    // average of 2 and 0.5 would be 1.25.
    float logWidth = std::log2(screenSize.x / referenceResolution.x);
    float logHeight = std::log2(screenSize.y / referenceResolution.y);
    return std::exp2(mathf::lerpUnclamped(logWidth, logHeight, match));
}

// A 1080 x 1920 screen with a 1920 x 1080 reference and a match of 0.5 has scale 1, so the canvas
// measures 1080 x 1920 reference pixels: it takes the screen's shape, not the reference's.
Vector2 Canvas::size() const { return screen::size() / scaleFactor(); }

void Canvas::onEnable() { ui::detail::service().canvasEnabled(*this); }
void Canvas::onDisable() { ui::detail::service().canvasDisabled(*this); }

// ---- UiRect ---------------------------------------------------------------------

void UiRect::stretch() {
    // The pivot is left alone: with no offset and no added size the rectangle equals the parent's
    // for every pivot.
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {};
    sizeDelta = {};
}

// ---- Text -----------------------------------------------------------------------

float Text::fittedFontSize(float width, float height) const {
    if (!bestFit || !(fontSize > 0) || text.empty()) return fontSize;
    // The text is measured once at full size and the font is then scaled by the tighter of the two
    // ratios. Four digits at size 100 need 232 x 120, so a 116 x 120 rectangle gives a fit of 0.5
    // and size 50. The fit starts at 1, so a label never grows.
    Vector2 need = ui::estimateTextSize(text, fontSize, richText);
    float fit = 1;
    // A negative side counts as 0, which leads to the smallest size instead of a negative one.
    if (need.x > 0) fit = std::min(fit, std::max(0.0f, width) / need.x);
    if (need.y > 0) fit = std::min(fit, std::max(0.0f, height) / need.y);
    // The floor is the smaller of the two sizes, so a bestFitMinSize above fontSize does not
    // enlarge the label: with 12 and 10 the floor is 10.
    return std::max(std::min(fontSize, bestFitMinSize), fontSize * fit);
}

// ---- Image ----------------------------------------------------------------------

void Image::setFillAmount(float amount) { fillAmount_ = std::isnan(amount) ? 0.0f : mathf::clamp01(amount); }

// ---- Button ---------------------------------------------------------------------

Color Button::currentTint() const {
    // Tested before the press, so a button switched off while held takes the disabled colour.
    if (!interactable) return disabledColor;
    if (isShownPressed()) return pressedColor;
    return normalColor;
}

float Button::drawnScale() const {
    if (isShownPressed()) return pressedScale;
    // breathePeriod divides below, so it must be above zero here.
    if (!(breathe > 0) || !(breathePeriod > 0) || !interactable) return 1;
    const double now = time::sinceStart(), press = ui::lastPressTime();
    // The breath is timed from the later of the button's showing and the last press. A press time
    // ahead of the clock is ignored, as it would make t negative.
    double t = now - (press <= now ? std::max(shownAt_, press) : shownAt_);
    // The limit is rounded up to whole breaths, so the motion ends at rest size without a jump: 10
    // seconds with a period of 2.4 gives 5 breaths, which is 12 seconds.
    if (breatheFor > 0 && t >= std::ceil(breatheFor / breathePeriod) * breathePeriod) return 1;
    // The remainder is taken in double, so the phase stays smooth after a long time. With breathe
    // at 0.035 the scale is 1 at phase 0, 1.0175 at 0.25 and 1.035 at 0.5.
    float phase = static_cast<float>(std::fmod(t, static_cast<double>(breathePeriod)) / breathePeriod);
    // Out and back in one period, easing at both ends (a cosine from its low point).
    return 1 + breathe * 0.5f * (1 - std::cos(phase * 2 * mathf::kPi));
}

void Button::onEnable() { shownAt_ = time::sinceStart(); }

void Button::onDisable() { ui::detail::service().buttonDisabled(*this); }

// ---- registration ---------------------------------------------------------------

namespace ui {

// The strings are the names that data files use, so changing one breaks the files that hold it;
// the C++ members behind them can be renamed freely.
void registerTypes(Registry& r) {
    r.addEnum<TextAlign>("TextAlign", {{"Left", static_cast<int>(TextAlign::Left)},
                                       {"Center", static_cast<int>(TextAlign::Center)},
                                       {"Right", static_cast<int>(TextAlign::Right)}});
    r.addEnum<FillMethod>("FillMethod", {{"Horizontal", static_cast<int>(FillMethod::Horizontal)},
                                         {"Vertical", static_cast<int>(FillMethod::Vertical)},
                                         {"Radial360", static_cast<int>(FillMethod::Radial360)}});
    r.add<Canvas>("Canvas")
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("sortingOrder", &Canvas::sortingOrder);
    r.add<UiRect>("UiRect")
        .field("anchorMin", &UiRect::anchorMin)
        .field("anchorMax", &UiRect::anchorMax)
        .field("pivot", &UiRect::pivot)
        .field("anchoredPosition", &UiRect::anchoredPosition)
        .field("sizeDelta", &UiRect::sizeDelta);
    r.add<NarrowRect>("NarrowRect")
        .field("belowAspect", &NarrowRect::belowAspect)
        .field("anchorMin", &NarrowRect::anchorMin)
        .field("anchorMax", &NarrowRect::anchorMax)
        .field("pivot", &NarrowRect::pivot)
        .field("anchoredPosition", &NarrowRect::anchoredPosition)
        .field("sizeDelta", &NarrowRect::sizeDelta);
    r.add<GridLayout>("GridLayout")
        .field("cellSize", &GridLayout::cellSize)
        .field("spacing", &GridLayout::spacing)
        .field("maxColumns", &GridLayout::maxColumns);
    r.add<Text>("Text")
        .field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("color", &Text::color)
        .field("alignment", &Text::alignment)
        .field("richText", &Text::richText)
        .field("bestFit", &Text::bestFit)
        .field("bestFitMinSize", &Text::bestFitMinSize)
        .field("raycastTarget", &Text::raycastTarget)
        .field("outlineWidth", &Text::outlineWidth);
    // fillAmount goes through its setter, unlike the plain fields, so a value of 1.5 from a data
    // file is stored as 1.
    r.add<Image>("Image")
        .field("color", &Image::color)
        .property<float>(
            "fillAmount", [](const Image& i) { return i.fillAmount(); }, [](Image& i, float v) { i.setFillAmount(v); })
        .field("fillMethod", &Image::fillMethod)
        .field("sprite", &Image::sprite)
        .field("cornerRadius", &Image::cornerRadius)
        .field("outlineColor", &Image::outlineColor)
        .field("outlineWidth", &Image::outlineWidth)
        .field("raycastTarget", &Image::raycastTarget);
    // drawnScale and pressed are worked out on each read and have no setter. The last entry hands
    // out the address of the button's own onClick list, which is valid only while the component
    // lives.
    r.add<Button>("Button")
        .field("onClick", &Button::onClick)
        .field("interactable", &Button::interactable)
        .field("normalColor", &Button::normalColor)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor)
        .field("pressedScale", &Button::pressedScale)
        .field("breathe", &Button::breathe)
        .field("breathePeriod", &Button::breathePeriod)
        .field("breatheFor", &Button::breatheFor)
        .property<float>("drawnScale", [](const Button& b) { return b.drawnScale(); }, nullptr)
        .property<bool>("pressed", [](const Button& b) { return b.isShownPressed(); }, nullptr)
        .button([](Component* c) { return &static_cast<Button*>(c)->onClick; });
}

}  // namespace ui
}  // namespace ty
