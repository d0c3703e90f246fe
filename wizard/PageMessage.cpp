/*
 * Gives a page message's text; a nonzero string-table id wins over its own text.
 */
#include "wizard/PageMessage.h"

#include "foundation/StringUtil.h"

namespace velostra::ui::wizard {

std::wstring PageMessage::Resolve() const { return textId != 0 ? LoadResourceString(textId) : text; }

}  // namespace velostra::ui::wizard
