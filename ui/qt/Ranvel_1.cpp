#include "ui/qt/Ranvel_1.h"

#include <QCloseEvent>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "ui/MainWindowDescription.h"
#include "ui/qt/ErrorBox.h"
#include "ui/qt/FieldPanels.h"
#include "ui/qt/Inform.h"
#include "ui/qt/PortComboBox.h"

namespace ranvel {

TfRanvel* fRanvel = nullptr;

namespace {

// A field that takes a new text on every poll copies its panel rather than
// draw it each time, and does not shape its text: the Windows-1251 text it
// shows needs no shaping (no ligatures, no joining scripts), which would
// otherwise be most of laying one out. Both look as before; they are set
// with the field's first new text, so that start-up pays for neither.
void DrawForReadings(QLineEdit& field) {
  field.setStyle(&ui::FieldPanels());
  QFont unshaped;
  unshaped.setStyleStrategy(QFont::PreferNoShaping);
  field.setFont(unshaped);
}

void DrawForReadings(QPushButton&) {}

// A field's text or a button's caption, set only when it changes: setting
// the text a widget shows would lay it out and repaint it all the same.
template <typename Widget>
class WidgetText final : public ui::WrittenText {
 public:
  explicit WidgetText(Widget& widget) : widget_(widget) {
    // An enabled control draws every pixel of its rectangle, and its parent
    // there never changes: a new text repaints the control alone, not the
    // group box behind it. A disabled field (the status) leaves its
    // background to the parent, which must then be drawn behind each text.
    if (widget_.isEnabled()) widget_.setAttribute(Qt::WA_OpaquePaintEvent);
  }
  void Show(std::string_view text) override {
    const QString shown = ui::FromCp1251(text);
    if (shown == widget_.text()) return;
    if (!changed_) DrawForReadings(widget_);
    changed_ = true;
    widget_.setText(shown);
  }

 private:
  Widget& widget_;
  bool changed_ = false;
};

}  // namespace

TfRanvel::TfRanvel(QWidget* parent) : Form(parent, ui::MainWindowForm()) {
  gbIndicator = ControlNamed<QGroupBox>("gbIndicator");
  lBx = ControlNamed<QLabel>("lBx");
  lBy = ControlNamed<QLabel>("lBy");
  lBz = ControlNamed<QLabel>("lBz");
  lB = ControlNamed<QLabel>("lB");
  eBx = ControlNamed<QLineEdit>("eBx");
  eBy = ControlNamed<QLineEdit>("eBy");
  eBz = ControlNamed<QLineEdit>("eBz");
  eB = ControlNamed<QLineEdit>("eB");
  lBx_01 = ControlNamed<QLabel>("lBx_01");
  lBy_01 = ControlNamed<QLabel>("lBy_01");
  lBz_01 = ControlNamed<QLabel>("lBz_01");
  lB_01 = ControlNamed<QLabel>("lB_01");
  gbCOMport = ControlNamed<QGroupBox>("gbCOMport");
  cbPort = ControlNamed<ui::PortComboBox>("cbPort");
  bRead = ControlNamed<QPushButton>("bRead");
  eReady = ControlNamed<QLineEdit>("eReady");
  bInfo = ControlNamed<QPushButton>("bInfo");
  bbExit = ControlNamed<QPushButton>("bbExit");

  portEntries_ = std::make_unique<ui::PortListEntries>(*cbPort);
  handlers_ = std::make_unique<ui::MainWindowHandlers>(static_cast<MainWindowFrontEnd&>(*this));

  connect(cbPort, &ui::PortComboBox::droppingDown, this, &TfRanvel::cbPortDropDown);
  connect(cbPort, &ui::PortComboBox::picked, this, &TfRanvel::cbPortSelect);
  connect(bRead, &QPushButton::clicked, this, &TfRanvel::bReadClick);
  connect(bInfo, &QPushButton::clicked, this, &TfRanvel::bInfoClick);

  tTimer = new QTimer(this);
  tTimer->setObjectName(QStringLiteral("tTimer"));
  tTimer->setInterval(ui::kTimerIntervalMs);
  connect(tTimer, &QTimer::timeout, this, &TfRanvel::tTimerTimer);
  tTimer->start();
}

TfRanvel::~TfRanvel() = default;

void TfRanvel::cbPortDropDown() { handlers_->cbPortDropDown(); }

void TfRanvel::cbPortSelect() { handlers_->cbPortSelect(); }

void TfRanvel::bReadClick() { handlers_->bReadClick(); }

void TfRanvel::bInfoClick() { handlers_->bInfoClick(); }

void TfRanvel::FormClose() { handlers_->FormClose(); }

void TfRanvel::tTimerTimer() { handlers_->tTimerTimer(); }

void TfRanvel::closeEvent(QCloseEvent* event) {
  FormClose();
  QDialog::closeEvent(event);
}

void TfRanvel::SetControlText(std::string_view control, std::string_view text) {
  const QString name = QString::fromLatin1(control.data(), static_cast<qsizetype>(control.size()));
  QWidget* widget = findChild<QWidget*>(name);
  if (auto* field = qobject_cast<QLineEdit*>(widget))
    field->setText(ui::FromCp1251(text));
  else if (auto* button = qobject_cast<QPushButton*>(widget))
    button->setText(ui::FromCp1251(text));
}

ui::WrittenText* TfRanvel::TextControl(std::string_view control) {
  const QString name = QString::fromLatin1(control.data(), static_cast<qsizetype>(control.size()));
  QWidget* widget = findChild<QWidget*>(name);
  if (auto* field = qobject_cast<QLineEdit*>(widget))
    controlTexts_.push_back(std::make_unique<WidgetText<QLineEdit>>(*field));
  else if (auto* button = qobject_cast<QPushButton*>(widget))
    controlTexts_.push_back(std::make_unique<WidgetText<QPushButton>>(*button));
  else
    return nullptr;
  return controlTexts_.back().get();
}

TextList& TfRanvel::PortEntries() { return *portEntries_; }

std::string TfRanvel::ShownPort() const {
  return ui::PortListEntries::NameOf(*cbPort, cbPort->currentIndex());
}

void TfRanvel::ShowInformation() {
  if (fInform == nullptr) return;
  fInform->show();
  fInform->raise();
  fInform->activateWindow();
}

void TfRanvel::ShowErrorBox(std::string_view message) { ui::ShowErrorBox(this, message); }

}  // namespace ranvel
