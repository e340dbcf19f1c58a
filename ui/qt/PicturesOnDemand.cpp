#include "ui/qt/PicturesOnDemand.h"

#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <memory>

namespace ranvel::ui {

namespace {

// Qt's own icon of the files, made at the first call; each call asks it as
// Qt's icon engine is asked, at the device pixel ratio of 1 that the caller
// has already reckoned in.
class OnDemandEngine final : public QIconEngine {
 public:
  explicit OnDemandEngine(PictureFiles files)
      : files_(std::make_shared<PictureFiles>(std::move(files))),
        icon_(std::make_shared<QIcon>()) {}

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, 1.0, mode, state);
  }

  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return pixmap(size, mode, state).size();
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = painter->device()->devicePixelRatio();
    painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
  }

  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }

  QString key() const override { return QStringLiteral("ranvel.picturesOnDemand"); }

  QIconEngine* clone() const override { return new OnDemandEngine(*this); }

 private:
  const QIcon& Icon() {
    if (icon_->isNull())
      for (const auto& [file, size] : *files_) icon_->addFile(file, size);
    return *icon_;
  }

  // Shared by the copies, which Qt makes of an icon's engine when the icon
  // is changed: what one has read, the others need not read again.
  std::shared_ptr<const PictureFiles> files_;
  std::shared_ptr<QIcon> icon_;
};

}  // namespace

QIcon PicturesOnDemand(PictureFiles files) { return QIcon(new OnDemandEngine(std::move(files))); }

}  // namespace ranvel::ui
