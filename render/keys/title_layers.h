#pragma once
// The title layers of a key's stack: the title an action produces itself (system title), a
// run-time title, the user's title of the state and the action definition's default title. Each
// lays its text out, in the state's title style, into an image of the title area.

#include <optional>
#include <string>

#include <QColor>
#include <QFont>

#include "core/model/dom/title_style.h"
#include "render/keys/layer.h"

namespace KeysComposer {

class TextLayer : public Layer {
public:
    TextLayer(std::uint32_t id, std::size_t key, int state, QImage slice, LayerContext context);

    // Forces the style of this layer until it is destroyed; the state's style no longer applies.
    void overrideStyle(const tcv::TitleStyle &style);
    bool styleOverridden() const noexcept { return m_styleOverridden; }

    int draw(QPainter &painter, int frame) override;

    bool showTitle() const noexcept { return m_showTitle; }
    const tcv::TitleStyle &style() const noexcept { return m_style; }
    const QFont &font() const noexcept { return m_font; }
    const QColor &textColor() const noexcept { return m_textColor; }
    double outlineWidth() const noexcept { return m_outlineWidth; }
    const QImage &textImage() const noexcept { return m_textImage; }

protected:
    // Takes the title style of the layer's state from the action, unless it is overridden.
    void loadStyle(const TCVAction0 &action);
    // Derives font, colours, outline and alignment from the style.
    void applyStyle();
    // Loads and applies the style: what every prepare starts with.
    void takeStyle(const TCVAction0 &action);
    // Draws the text into the text image (kept when the text and style are unchanged).
    void layOut(const std::string &text);

private:
    bool m_styleOverridden = false;
    bool m_showTitle = false;
    QFont m_font;
    QColor m_textColor;
    QColor m_outlineColor;
    double m_outlineWidth = 0.0;
    std::uint32_t m_alignment = 0;
    tcv::TitleStyle m_style;
    QImage m_textImage;
    std::optional<std::string> m_laidOut; // the text in m_textImage; none after a style change
};

// A title the action supplies itself (timer, sound board); shows whatever the show-title setting.
class DynSystemTitleLayer : public TextLayer {
public:
    DynSystemTitleLayer(std::size_t key, int state, QImage slice, LayerContext context);
    std::uint32_t prepare(const TCVAction0 &action) override;
    std::uint32_t occludes() const override;
    std::uint32_t refresh(const TCVAction0 &action) override;
};

// A title set at run time (a plug-in's title, the page actions' titles).
class DynTitleLayer : public TextLayer {
public:
    DynTitleLayer(std::size_t key, int state, QImage slice, LayerContext context);
    std::uint32_t prepare(const TCVAction0 &action) override;
    std::uint32_t occludes() const override;
    std::uint32_t refresh(const TCVAction0 &action) override;
};

// A title whose text is known when the layer is prepared.
class StillTitleLayer : public TextLayer {
public:
    using TextLayer::TextLayer;
    std::uint32_t prepare(const TCVAction0 &action) override;
    std::uint32_t refresh(const TCVAction0 &action) override;
    virtual std::string titleText(const TCVAction0 &action) const = 0;
    const std::string &text() const noexcept { return m_text; }

private:
    std::string m_text;
};

// The user's title of the state (of state 0 while titles are linked).
class CustomTitleLayer : public StillTitleLayer {
public:
    CustomTitleLayer(std::size_t key, int state, QImage slice, LayerContext context);
    std::uint32_t occludes() const override;
    std::string titleText(const TCVAction0 &action) const override;
};

// The action definition's title of the state.
class DefaultTitleLayer : public StillTitleLayer {
public:
    DefaultTitleLayer(std::size_t key, int state, QImage slice, LayerContext context);
    std::uint32_t occludes() const override;
    std::string titleText(const TCVAction0 &action) const override;
};

} // namespace KeysComposer
