// Pictures for the window library's icons: an icon location of a module's resources ("module
// path,-N", drawn from its SVG text), an icon name of the system image list (from the icon theme,
// else the style's own picture for that kind of thing), or an index of the system image list.
#pragma once

#include <QIcon>
#include <string_view>

namespace emberbox::platform::ui::qt {

QIcon IconFor(std::string_view picture);
QIcon SystemImageListIcon(int index);

}  // namespace emberbox::platform::ui::qt
