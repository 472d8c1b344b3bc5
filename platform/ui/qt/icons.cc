/*
 * Turns the window library's picture strings into QIcons. A module location ending in ",-N" is
 * drawn from SVG text, which comes from IconPicture or else from an ELF section of the module's
 * file, and is rendered at four sizes. Any other string is looked up as a theme icon name, and
 * falls back to a style picture chosen by the name's prefix.
 */
#include "platform/ui/qt/icons.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QSvgRenderer>

#include "platform/files/paths.h"
#include "platform/shell/image_list.h"
#include "platform/shell/module_resources.h"

namespace emberbox::platform::ui::qt {

namespace {

// The style's picture for an icon name the theme does not have, by the kind of thing it names.
QIcon StyleIcon(std::string_view name) {
  QStyle* style = QApplication::style();
  if (name.starts_with("user-trash")) return style->standardIcon(QStyle::SP_TrashIcon);
  if (name.starts_with("folder")) return style->standardIcon(QStyle::SP_DirIcon);
  if (name == "computer") return style->standardIcon(QStyle::SP_ComputerIcon);
  if (name.starts_with("drive")) return style->standardIcon(QStyle::SP_DriveHDIcon);
  if (name == "dialog-question") return style->standardIcon(QStyle::SP_MessageBoxQuestion);
  if (name == "dialog-warning") return style->standardIcon(QStyle::SP_MessageBoxWarning);
  if (name == "dialog-error") return style->standardIcon(QStyle::SP_MessageBoxCritical);
  if (name == "dialog-information") return style->standardIcon(QStyle::SP_MessageBoxInformation);
  return style->standardIcon(QStyle::SP_FileIcon);
}

QIcon SvgIcon(const std::string& svg) {
  QSvgRenderer renderer(QByteArray::fromStdString(svg));
  // Empty or unparsable SVG text yields a null icon, which IconFor replaces with the style's plain
  // file picture.
  if (!renderer.isValid()) return {};
  QIcon icon;
  // Several sizes let the icon pick the nearest pixmap for whatever size a view asks for.
  for (int size : {16, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

QIcon IconFor(std::string_view picture) {
  if (picture.empty()) return {};
  // The last ",-" splits the path from the number: "C:\app\tool.exe,-3" gives the path
  // "C:\app\tool.exe" and the section ".emberbox.icon.3".
  if (const size_t comma = picture.rfind(",-"); comma != std::string_view::npos) {
    // A module's icon: as loaded into this process, else read from the module's file.
    std::string svg = IconPicture(picture);
    if (svg.empty()) {
      std::string path(picture.substr(0, comma));
      ResolvedPath resolved;
      // Only a drive-letter path is translated to its host path; if resolution fails, the path is
      // read as given.
      if (path.size() >= 2 && path[1] == ':' && ResolveWindowsPath(path, &resolved) == ERROR_SUCCESS) {
        path = resolved.host;
      }
      ReadElfSection(path, ".emberbox.icon." + std::string(picture.substr(comma + 2)), &svg);
    }
    QIcon icon = SvgIcon(svg);
    if (!icon.isNull()) return icon;
    return StyleIcon("text-x-generic");
  }
  const QString name = QString::fromUtf8(picture.data(), static_cast<qsizetype>(picture.size()));
  // A theme is named only when none is set, so a theme chosen elsewhere is kept.
  if (QIcon::themeName().isEmpty()) QIcon::setThemeName(QStringLiteral("Adwaita"));
  QIcon themed = QIcon::fromTheme(name);
  return themed.isNull() ? StyleIcon(picture) : themed;
}

QIcon SystemImageListIcon(int index) { return IconFor(SystemIconName(index)); }

}  // namespace emberbox::platform::ui::qt
