// Paragraph and character formatting beyond the common words: line spacing, tab stops, paragraph
// shading, capitals, raised and lowered text, underline styles and colours. Rarer than the words
// setFormatting() takes inline, so they are kept out of the text scan's way.
#include "reader.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace rtf::detail {

namespace {

// colorIndex() for the properties that keep it in 16 bits.
std::int16_t shortColorIndex(bool has, std::int32_t param)
{
    return static_cast<std::int16_t>(std::min<std::int32_t>(colorIndex(has, param), std::numeric_limits<std::int16_t>::max()));
}

} // namespace

bool Reader::formatWord(const Word &word, const Token &token)
{
    const bool has = token.hasParameter;
    const std::int32_t param = token.parameter;
    const bool on = !has || param != 0;
    CharProps &chars = m_state.group.chars;
    ParaProps &para = m_state.group.para;
    switch (word.action) {
    case Action::UnderlineStyled:
        chars.underline = on;
        chars.underlineStyle = on ? static_cast<UnderlineStyle>(word.value) : UnderlineStyle::None;
        break;
    case Action::UnderlineColor:
        chars.underlineColor = shortColorIndex(has, param);
        break;
    case Action::Caps:
        chars.caps = on;
        break;
    case Action::SmallCaps:
        chars.smallCaps = on;
        break;
    case Action::Raise:
    case Action::Lower: {
        // Six half-points when no amount is given, as Word reads it.
        const std::int32_t amount = std::clamp<std::int32_t>(has ? param : 6, -MAX_HALF_POINTS, MAX_HALF_POINTS);
        chars.raise = static_cast<std::int16_t>(word.action == Action::Raise ? amount : -amount);
        break;
    }

    // Paragraph properties: inside the font or colour table they mean nothing.
    case Action::LineSpacing:
        if (m_state.group.destination == Destination::Text)
            para.lineSpacing = has ? clampTwips(param) : 0;
        return true;
    case Action::LineMultiple:
        if (m_state.group.destination == Destination::Text)
            para.lineMultiple = on;
        return true;
    case Action::ShadingBackground:
        para.shadingBackground = shortColorIndex(has, param);
        return true;
    case Action::ShadingPattern:
        para.shadingPattern = shortColorIndex(has, param);
        return true;
    case Action::Shading:
        para.shading = static_cast<std::int16_t>(std::clamp<std::int32_t>(has ? param : 0, 0, 10000));
        return true;
    case Action::TabKindWord:
        m_state.tab.kind = static_cast<TabKind>(word.value);
        return true;
    case Action::TabLeaderWord:
        m_state.tab.leader = static_cast<TabLeader>(word.value);
        return true;
    case Action::TabPosition:
    case Action::BarTab:
        if (m_state.group.destination == Destination::Text && has && m_state.tabStops.size() < MAX_TAB_STOPS) {
            TabStop stop = m_state.tab;
            stop.position = clampTwips(param);
            if (word.action == Action::BarTab)
                stop.kind = TabKind::Bar;
            m_state.tabStops.push_back(stop);
        }
        m_state.tab = TabStop{};
        return true;
    default:
        return true;
    }
    m_state.charsChanged = true;
    return true;
}

// Tells the handler the tab stops of the paragraph about to end, when it has any.
bool Reader::deliverTabStops()
{
    if (!m_state.tabStops.empty() && !goOnAfter(m_handler->tabStops(m_state.tabStops)))
        return false;
    return !m_state.paragraphBorders.any() || goOnAfter(m_handler->paragraphBorders(m_state.paragraphBorders));
}

} // namespace rtf::detail
