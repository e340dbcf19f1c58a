#include "ui/Pictures.h"

#include <QStyle>

// Resources of a static library are not registered on their own.
static void RegisterPictures() { Q_INIT_RESOURCE(pictures); }

namespace ranvel::ui {

namespace {

void EnsurePictures() {
  static const bool registered = (RegisterPictures(), true);
  (void)registered;
}

}  // namespace

QIcon ApplicationIcon() {
  EnsurePictures();
  return QIcon(QStringLiteral(":/ranvel/ranvel.svg"));
}

QIcon WindowIcon() {
  EnsurePictures();
  return QIcon(QStringLiteral(":/ranvel/window.xpm"));
}

QIcon CloseGlyph(const QStyle& style) { return style.standardIcon(QStyle::SP_DialogCloseButton); }

}  // namespace ranvel::ui
