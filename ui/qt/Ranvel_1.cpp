#include "ui/qt/Ranvel_1.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <exception>
#include <utility>

#include "acquisition/FrameReader.h"
#include "port/PortConnection.h"
#include "port/PortDiscovery.h"
#include "text/Cp1251.h"
#include "text/OutputTexts.h"
#include "text/StatusTexts.h"
#include "ui/qt/ErrorBox.h"
#include "ui/qt/Form.h"
#include "ui/qt/Inform.h"
#include "ui/qt/PortComboBox.h"

namespace ranvel {

namespace ui {

// The six output texts of the logic, written onto the main window's
// controls: the status field, the START/STOP caption and the four value
// fields.
class ControlTexts final : public OutputTexts {
 public:
  struct Controls {
    QLineEdit* eReady;
    QPushButton* bRead;
    QLineEdit* eBx;
    QLineEdit* eBy;
    QLineEdit* eBz;
    QLineEdit* eB;
  };

  explicit ControlTexts(Controls controls) : c_(controls) {}

  void SetReady(std::string_view text) override;
  void SetReadCaption(std::string_view text) override;
  void SetBx(std::string_view text) override;
  void SetBy(std::string_view text) override;
  void SetBz(std::string_view text) override;
  void SetB(std::string_view text) override;

 private:
  Controls c_;
};

void ControlTexts::SetReady(std::string_view text) { c_.eReady->setText(FromCp1251(text)); }

void ControlTexts::SetReadCaption(std::string_view text) { c_.bRead->setText(FromCp1251(text)); }

void ControlTexts::SetBx(std::string_view text) { c_.eBx->setText(FromCp1251(text)); }

void ControlTexts::SetBy(std::string_view text) { c_.eBy->setText(FromCp1251(text)); }

void ControlTexts::SetBz(std::string_view text) { c_.eBz->setText(FromCp1251(text)); }

void ControlTexts::SetB(std::string_view text) { c_.eB->setText(FromCp1251(text)); }

}  // namespace ui

TfRanvel* fRanvel = nullptr;

namespace {

// A value field: shows its text, takes no input and keeps its ordinary look.
QLineEdit* MakeValueField(QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setReadOnly(true);
  field->setFocusPolicy(Qt::NoFocus);
  field->setContextMenuPolicy(Qt::NoContextMenu);
  field->setAttribute(Qt::WA_TransparentForMouseEvents);
  return field;
}

void CentreOnScreen(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame(QPoint(), window.size());
  frame.moveCenter(screen->geometry().center());
  window.move(frame.topLeft());
}

}  // namespace

TfRanvel::TfRanvel(QWidget* parent)
    : Form(parent, kBorderIcons | Qt::WindowMinimizeButtonHint, "fRanvel",
           "Микротесламетр Ranvel V1.0"_cp1251, kClientWidth, kClientHeight) {
  CreateIndicator();
  CreatePortGroup();
  CreateCommands();
  ui::FitCaptions(*this);

  setTabOrder(bbExit, bInfo);
  setTabOrder(bInfo, cbPort);
  setTabOrder(cbPort, bRead);
  // Set before the window shows: a dialog would give the first focus to
  // its default button.
  bbExit->setFocus();

  texts_ = std::make_unique<ui::ControlTexts>(
      ui::ControlTexts::Controls{eReady, bRead, eBx, eBy, eBz, eB});
  bindTexts_ = std::make_unique<BindOutputTexts>(*texts_);

  tTimer = new QTimer(this);
  tTimer->setObjectName(QStringLiteral("tTimer"));
  tTimer->setInterval(kTimerIntervalMs);
  connect(tTimer, &QTimer::timeout, this, [] { tTimerTimer(); });
  tTimer->start();

  CentreOnScreen(*this);
}

TfRanvel::~TfRanvel() = default;

void TfRanvel::CreateIndicator() {
  gbIndicator = ui::Place(new ui::FormGroupBox(ui::FromCp1251("Магнитная индукция:"_cp1251), this),
                          "gbIndicator", 8, 8, 145, 137);
  QGroupBox* g = gbIndicator;
  lBx = ui::Place(MakeLabel(g, "Bx"), "lBx", 8, 32, 12, 13);
  lBy = ui::Place(MakeLabel(g, "By"), "lBy", 8, 56, 12, 13);
  lBz = ui::Place(MakeLabel(g, "Bz"), "lBz", 8, 80, 12, 13);
  lB = ui::Place(MakeLabel(g, "B"), "lB", 8, 104, 7, 13);
  eBx = ui::Place(MakeValueField(g), "eBx", 32, 24, 57, 21);
  eBy = ui::Place(MakeValueField(g), "eBy", 32, 48, 57, 21);
  eBz = ui::Place(MakeValueField(g), "eBz", 32, 72, 57, 21);
  eB = ui::Place(MakeValueField(g), "eB", 32, 96, 57, 21);
  const auto unit = "мкТл"_cp1251;
  lBx_01 = ui::Place(MakeLabel(g, unit), "lBx_01", 96, 32, 27, 13);
  lBy_01 = ui::Place(MakeLabel(g, unit), "lBy_01", 96, 56, 27, 13);
  lBz_01 = ui::Place(MakeLabel(g, unit), "lBz_01", 96, 80, 27, 13);
  lB_01 = ui::Place(MakeLabel(g, unit), "lB_01", 96, 104, 27, 13);
  // A field has no caption of its own: it is read by the label before it,
  // with the unit after it.
  const std::pair<QLineEdit*, QLabel*> fields[] = {{eBx, lBx}, {eBy, lBy}, {eBz, lBz}, {eB, lB}};
  for (const auto& [field, label] : fields) {
    field->setAccessibleName(label->text());
    field->setAccessibleDescription(ui::FromCp1251(unit));
  }
}

void TfRanvel::CreatePortGroup() {
  gbCOMport = ui::Place(new ui::FormGroupBox(ui::FromCp1251("COM-порт:"_cp1251), this), "gbCOMport",
                        160, 8, 89, 137);
  cbPort = ui::Place(new ui::PortComboBox(gbCOMport), "cbPort", 8, 24, 73, 21);
  portEntries_ = std::make_unique<ui::PortListEntries>(*cbPort);
  connect(cbPort, &ui::PortComboBox::droppingDown, this, &TfRanvel::cbPortDropDown);
  connect(cbPort, &ui::PortComboBox::picked, this, &TfRanvel::cbPortSelect);

  bRead =
      ui::Place(new QPushButton(ui::FromCp1251(status::kStart), gbCOMport), "bRead", 8, 56, 73, 25);
  bRead->setDefault(true);
  connect(bRead, &QPushButton::clicked, this, &TfRanvel::bReadClick);

  eReady = ui::Place(new QLineEdit(gbCOMport), "eReady", 8, 96, 73, 21);
  eReady->setFocusPolicy(Qt::NoFocus);
  eReady->setEnabled(false);
  // Neither has a caption of its own: they are read by their group's.
  cbPort->setAccessibleName(gbCOMport->title());
  eReady->setAccessibleName(gbCOMport->title());
}

void TfRanvel::CreateCommands() {
  bInfo = ui::Place(new QPushButton(ui::FromCp1251("Инфо"_cp1251), this), "bInfo", 8, 152, 65, 25);
  connect(bInfo, &QPushButton::clicked, this, &TfRanvel::bInfoClick);

  bbExit = ui::Place(MakeCloseButton("Выкл"_cp1251), "bbExit", 168, 152, 73, 25);
  connect(bbExit, &QPushButton::clicked, this, &QWidget::close);
}

void TfRanvel::cbPortDropDown() {
  // Nothing may leave a handler towards the message loop: an error of the
  // discovery is shown here, and the list keeps its entries.
  try {
    ListDosDevices(*portEntries_, "COM");
  } catch (const std::exception& error) {
    ui::ShowErrorBox(this, error.what());
  }
}

void TfRanvel::cbPortSelect() {
  ClosePort();
  PortName = ui::PortListEntries::NameOf(*cbPort, cbPort->currentIndex());
  OpenPort();
}

void TfRanvel::bReadClick() {
  Running = Running == 0 ? 1 : 0;
  if (Running == 0) {
    ClosePort();
    bRead->setText(ui::FromCp1251(status::kStart));
  } else {
    OpenPort();
    bRead->setText(ui::FromCp1251(status::kStop));
  }
}

void TfRanvel::bInfoClick() {
  if (fInform == nullptr) return;
  fInform->show();
  fInform->raise();
  fInform->activateWindow();
}

void TfRanvel::FormClose() { ClosePort(); }

void TfRanvel::closeEvent(QCloseEvent* event) {
  FormClose();
  QDialog::closeEvent(event);
}

}  // namespace ranvel
