// The window contract on the Qt front end, offscreen: the real windows of
// the program, driven by Qt Test's keys and clicks through their windows,
// and read back through their widgets, Qt's accessibility interface and
// what each widget renders of itself.
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "tests/ui/contract/WindowContract.h"
#include "tests/ui/qt/WindowsFixture.h"
#include "ui/MainWindowHandlers.h"
#include "ui/qt/ErrorBox.h"
#include "ui/qt/PortComboBox.h"
#include "ui/qt/ProgramEnd.h"

namespace {

using namespace ranvel;
using ranvel::testing::Box;
using ranvel::testing::GreyImage;
using ranvel::testing::Key;

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when Key gains a value.
Qt::Key QtKey(Key key) {
  switch (key) {
    case Key::kTab: return Qt::Key_Tab;
    case Key::kBackTab: return Qt::Key_Backtab;
    // Qt names the main key Return and the keypad's key Enter, so kEnter must not be mapped to
    // Key_Enter.
    case Key::kEnter: return Qt::Key_Return;
    case Key::kKeypadEnter: return Qt::Key_Enter;
    case Key::kSpace: return Qt::Key_Space;
    case Key::kEscape: return Qt::Key_Escape;
    case Key::kUp: return Qt::Key_Up;
    case Key::kDown: return Qt::Key_Down;
    case Key::kHome: return Qt::Key_Home;
    case Key::kEnd: return Qt::Key_End;
    case Key::kF4: return Qt::Key_F4;
  }
  // Reached only by a value outside the enumerators handled above.
  return Qt::Key_unknown;
}

std::string Utf8(const QString& text) { return text.toStdString(); }

// Turns what Qt rendered into the form TextDiffers reads: one byte a pixel, rows joined without
// gaps.
GreyImage Grey(const QImage& image) {
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  GreyImage out{grey.width(), grey.height(), {}};
  out.pixels.reserve(static_cast<std::size_t>(grey.width() * grey.height()));
  for (int y = 0; y < grey.height(); ++y) {
    // QImage pads each row to a multiple of four bytes, so the rows are copied one at a time: of a
    // picture 5 pixels wide, 5 of the 8 bytes in a row are taken.
    const uchar* row = grey.constScanLine(y);
    out.pixels.insert(out.pixels.end(), row, row + grey.width());
  }
  return out;
}

}  // namespace

// Drives the windows held in w_. Controls are named by their Qt object names and looked up afresh
// at each call through Widget, windows through Form. Keys go to whichever window KeyTarget finds
// at that moment.
class QtWindows final : public ranvel::testing::WindowDriver {
 public:
  // The member w_ is built before this body runs, so the windows exist already when the title is
  // set.
  QtWindows() { ui::SetApplicationTitle(ui::kApplicationTitle); }

  platform::FakeSerial& fake() override { return w_.fake; }
  // Sizes in the contract are taken here as Qt's own pixels, with no factor.
  int Scaled(int pixels) const override { return pixels; }

  bool Show(std::string_view form) override {
    QWidget& window = Form(form);
    window.show();
    window.raise();
    window.activateWindow();
    // Activation comes as an event after the request, so the result is known only once events have
    // run; false means that the wait timed out.
    return QTest::qWaitForWindowActive(&window);
  }
  bool Visible(std::string_view form) const override { return Form(form).isVisible(); }
  bool Active(std::string_view form) const override { return Form(form).isActiveWindow(); }
  void MoveTo(std::string_view form, int left, int top) override { Form(form).move(left, top); }
  // close() sends the widget a close event, as a title bar's close box does, so the window's own
  // handling of it runs.
  void CloseBox(std::string_view form) override { Form(form).close(); }
  bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds within) override {
    // Events are handled between the looks at the condition, so the program's timers go on while
    // the test waits.
    return QTest::qWaitFor(done, static_cast<int>(within.count()));
  }

  void Press(std::string_view control) override { ranvel::testing::Click(Widget(control)); }
  // The key goes to a window, not to a widget: Qt finds the focus widget itself, so focus and Tab
  // handling are part of what is tested.
  void Send(Key key) override { QTest::keyClick(KeyTarget(), QtKey(key)); }
  void Type(char letter) override { QTest::keyClick(KeyTarget(), letter); }
  // Runs the form's handler directly, without a key or a click on the list.
  void DropDown() override { w_.main->cbPortDropDown(); }
  // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
  // handler is called by hand after the index is set.
  void Pick(int index) override {
    w_.main->cbPort->setCurrentIndex(index);
    w_.main->cbPortSelect();
  }
  // The popup is a window of its own and takes the click, so the list must have been opened first:
  // windowHandle is null until the native window exists.
  void ClickEntry(int index) override {
    QAbstractItemView& view = *w_.main->cbPort->view();
    QWidget* popup = view.window();
    // visualRect answers in the viewport's coordinates and the click needs the popup's. With the
    // viewport 1 pixel inside the popup, an entry centred at (40, 30) is clicked at (41, 31).
    const QRect entry = view.visualRect(w_.main->cbPort->model()->index(index, 0));
    const QPoint at = view.viewport()->mapTo(popup, entry.center());
    QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  }
  bool ListOpen() const override { return w_.main->cbPort->view()->isVisible(); }
  std::vector<std::string> Entries() const override {
    std::vector<std::string> entries;
    for (int i = 0; i < w_.main->cbPort->count(); ++i)
      entries.push_back(Utf8(w_.main->cbPort->itemText(i)));
    return entries;
  }
  // Qt gives -1 when no entry is chosen.
  int ShownEntry() const override { return w_.main->cbPort->currentIndex(); }
  // Needs the list open and at least two entries, as the height of the second one is measured and
  // divided by. A viewport 160 pixels high with rows of 16 gives 10 rows; a scroll bar whose
  // maximum is above 0 has entries out of sight.
  ranvel::testing::ListRows OpenListRows() const override {
    const QAbstractItemView& view = *w_.main->cbPort->view();
    const int row = view.visualRect(w_.main->cbPort->model()->index(1, 0)).height();
    // The row the view is asked for must be the row it draws.
    return {view.sizeHintForRow(0) == row ? row : -1, view.viewport()->height() / row,
            view.verticalScrollBar()->maximum() > 0};
  }
  void SetTypeAheadClock(std::function<std::chrono::steady_clock::time_point()> clock) override {
    w_.main->cbPort->SetClock(std::move(clock));
  }

  std::string Text(std::string_view control) const override {
    return Utf8(TextOf(Widget(control)));
  }
  // For line edits only, as the result of the cast is used directly. setText emits textChanged but
  // not textEdited, which Qt keeps for typing.
  void SetText(std::string_view control, std::string_view utf8) override {
    qobject_cast<QLineEdit*>(&Widget(control))
        ->setText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
  }
  // A window is its own origin. A control's place is counted from its window even when it lies in
  // a group box: at (10, 20) inside a box at (8, 30) it is reported at (18, 50).
  Box Rect(std::string_view control) const override {
    const QWidget& widget = Widget(control);
    const QPoint at = widget.isWindow() ? QPoint() : widget.mapTo(widget.window(), QPoint());
    return {at.x(), at.y(), widget.width(), widget.height()};
  }
  bool Enabled(std::string_view control) const override { return Widget(control).isEnabled(); }
  // Focus policies are sets of bits: StrongFocus contains TabFocus and ClickFocus does not, so the
  // bit is tested instead of comparing the whole value.
  bool TabStop(std::string_view control) const override {
    return (Widget(control).focusPolicy() & Qt::TabFocus) != 0;
  }
  bool ReadOnly(std::string_view control) const override {
    const auto* field = qobject_cast<const QLineEdit*>(&Widget(control));
    return field != nullptr && field->isReadOnly();
  }
  bool DefaultButton(std::string_view control) const override {
    const auto* button = qobject_cast<const QPushButton*>(&Widget(control));
    return button != nullptr && button->isDefault();
  }
  bool HasCloseGlyph(std::string_view control) const override {
    const auto* button = qobject_cast<const QPushButton*>(&Widget(control));
    return button != nullptr && !button->icon().isNull();
  }
  // The last value says whether the window can be resized. It is read from the size limits, not
  // from a flag: equal minimum and maximum sizes mean a fixed window.
  ranvel::testing::FormStyle StyleOf(std::string_view form) const override {
    const QWidget& window = Form(form);
    const Qt::WindowFlags flags = window.windowFlags();
    return {flags.testFlag(Qt::WindowSystemMenuHint), flags.testFlag(Qt::WindowMinimizeButtonHint),
            flags.testFlag(Qt::WindowMaximizeButtonHint),
            window.minimumSize() != window.maximumSize()};
  }
  // Qt falls back to the application's icon when the window has none of its own, so either one
  // satisfies this.
  bool HasWindowIcon(std::string_view form) const override {
    return !Form(form).windowIcon().isNull();
  }
  bool Modal(std::string_view form) const override {
    return Form(form).isModal() || Form(form).windowModality() != Qt::NonModal;
  }
  // In screen coordinates and with the window's frame, where Rect gives the inside alone.
  Box Frame(std::string_view form) const override {
    const QRect frame = Form(form).frameGeometry();
    return {frame.x(), frame.y(), frame.width(), frame.height()};
  }
  Box Screen() const override {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return {screen.x(), screen.y(), screen.width(), screen.height()};
  }
  // topLevelWidgets lists hidden windows too, so this counts the windows that exist, not those on
  // show.
  int InformationWindows() const override {
    int windows = 0;
    for (const QWidget* window : QApplication::topLevelWidgets())
      if (qobject_cast<const TfInform*>(window) != nullptr) ++windows;
    return windows;
  }
  // Empty both when nothing has the focus and when the focused widget has no object name.
  std::string FocusName() const override {
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? Utf8(focus->objectName()) : std::string();
  }

  // Without an accessibility interface the name is an empty string, not nullopt, so this driver
  // gives the contract a name to judge in either case.
  std::optional<std::string> AccessibleName(std::string_view control) const override {
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&Widget(control));
    return read != nullptr ? Utf8(read->text(QAccessible::Name)) : std::string();
  }
  std::vector<std::string> ReadingOrder(std::string_view form) const override {
    // The accessibility tree's order: each window's children as made.
    std::vector<std::string> order;
    // The search goes down through nested widgets, so controls inside a group box are listed as
    // well.
    for (const QWidget* child : Form(form).findChildren<QWidget*>()) {
      const QString name = child->objectName();
      // Unnamed widgets and those with Qt's own "qt_" names, such as a scroll area's viewport, are
      // parts of a control and not controls of the form.
      if (!name.isEmpty() && !name.startsWith("qt_")) order.push_back(Utf8(name));
    }
    return order;
  }

  // grab() has the widget render itself into a picture, so windows lying over it do not show.
  GreyImage Painted(std::string_view control) const override {
    return Grey(Widget(control).grab().toImage());
  }
  // Draws the reference that TextDiffers sets against Painted: the same text in the widget's own
  // font, with room on all sides so that nothing is clipped.
  GreyImage DrawnWhole(std::string_view control) const override {
    const QWidget& widget = Widget(control);
    const QString text = TextOf(widget);
    const QFontMetrics metrics(widget.font());
    // With a line height of 16 and a text 100 wide the picture is 164 by 48, and the text starts
    // at x = 32, leaving 32 pixels free on either side.
    QImage image(metrics.horizontalAdvance(text) + 4 * metrics.height(), 3 * metrics.height(),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(widget.font());
    painter.setPen(Qt::black);
    // drawText takes the baseline here, not the top of the line, hence the ascent: with a height
    // of 16 and an ascent of 13 the baseline is at 29.
    painter.drawText(QPoint(2 * metrics.height(), metrics.height() + metrics.ascent()), text);
    painter.end();
    GreyImage drawn = Grey(image);
    // Lets TextDiffers accept a column of ink a pixel aside without pairing columns one to one.
    drawn.smoothed = !(widget.font().styleStrategy() & QFont::NoAntialias);
    return drawn;
  }

  int EndBy(std::string_view how) override {
    ui::EndProgramWhenClosed(*w_.main);
    const std::string way(how);
    // A timer of 0 ms fires only once exec() runs, so the window is closed from inside the loop
    // that this has to end. Any other word closes nothing here.
    QTimer::singleShot(0, [this, way] {
      if (way == "Off") ranvel::testing::Click(*w_.main->bbExit);
      if (way == "close box") w_.main->close();
    });
    QTimer deadline;  // a loop that does not end by itself ends the test
    deadline.setSingleShot(true);
    // The caller gets this -1 as the exit code of the loop.
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    deadline.start(60000);
    return QApplication::exec();
  }

  // The F4 click does not return while the box is open, so everything about the box is done by the
  // watcher from within the box's own event loop. Its first sight of the box fills in `seen` and
  // clears the field, a later tick reads the new value and presses OK, and then the click returns.
  ranvel::testing::SeenErrorBox OpenListWithFailingDiscovery() override {
    ranvel::testing::SeenErrorBox seen;
    bool found = false;
    // While the box is open: look at it, try START/STOP behind it, and
    // close it once a tick has shown a frame.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // No box yet, or another kind of modal window: look again in 10 ms.
      if (box == nullptr) return;
      if (!found) {
        found = true;
        seen.seen = true;
        seen.caption = Utf8(box->windowTitle());
        seen.text = Utf8(box->text());
        seen.errorIcon = box->icon() == QMessageBox::Critical;
        seen.buttons = static_cast<int>(box->buttons().size());
        // START/STOP changes Running if the click gets through, so the value before the click is
        // kept to compare.
        const int running = Running;
        ranvel::testing::Click(*w_.main->bRead);
        // Either sign is enough: the click worked, or the box does not block all windows of the
        // program.
        seen.windowsTookInput = Running != running || box->windowModality() != Qt::ApplicationModal;
        w_.main->eB->clear();  // only a tick behind the box fills it again
        return;
      }
      if (w_.main->eB->text().isEmpty()) return;
      seen.valueBehind = Utf8(w_.main->eB->text());
      box->button(QMessageBox::Ok)->click();
    });
    watcher.start(10);
    QTimer deadline;  // a box that is never found must not hang the test
    deadline.setSingleShot(true);
    // Closing the box this way lets the click return with valueBehind still empty.
    QObject::connect(&deadline, &QTimer::timeout, [] {
      if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    deadline.start(60000);
    // F4 opens the list only if the list has the focus.
    w_.main->cbPort->setFocus();
    QTest::keyClick(KeyTarget(), Qt::Key_F4);  // the operator opens the list
    // Leaves the list closed for what the test does next.
    w_.main->cbPort->hidePopup();
    return seen;
  }

 private:
  // Any name but fInform stands for the main window.
  QWidget& Form(std::string_view name) const {
    if (name == "fInform") return *w_.inform;
    return *w_.main;
  }
  // The main window is searched before the information window, so a name found in both means the
  // main window's control. An unknown name fails the test but does not stop it; the main window is
  // returned so that callers still have a valid reference.
  QWidget& Widget(std::string_view name) const {
    if (name == "fRanvel" || name == "fInform") return Form(name);
    const QString object = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    for (QWidget* form : {static_cast<QWidget*>(&*w_.main), static_cast<QWidget*>(&*w_.inform)})
      if (auto* control = form->findChild<QWidget*>(object)) return *control;
    ADD_FAILURE() << "no control " << name;
    return *w_.main;
  }
  // Each kind of widget keeps its text under another property; whatever is not listed, a window
  // among them, answers with its title.
  static QString TextOf(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) return label->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(&widget)) return group->title();
    if (const auto* button = qobject_cast<const QPushButton*>(&widget)) return button->text();
    if (const auto* field = qobject_cast<const QLineEdit*>(&widget)) return field->text();
    if (const auto* list = qobject_cast<const QComboBox*>(&widget)) return list->currentText();
    return widget.windowTitle();
  }
  // Where the keyboard goes: an open popup (the port list) takes the keys,
  // as it does on a desktop; else the active window.
  QWindow* KeyTarget() const {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup->windowHandle();
    if (QWidget* active = QApplication::activeWindow()) return active->windowHandle();
    // With no window active the keys still need a target.
    return w_.main->windowHandle();
  }

  // Mutable: reading a widget needs it non-const in Qt's interfaces.
  mutable ranvel::testing::Windows w_;
};

namespace ranvel::testing {
// The suites are written once against WindowDriver; Win32Windows.cpp instantiates the same four.
INSTANTIATE_TYPED_TEST_SUITE_P(Contract, WindowContract, QtWindows);
INSTANTIATE_TYPED_TEST_SUITE_P(Contract, PortListContract, QtWindows);
INSTANTIATE_TYPED_TEST_SUITE_P(Contract, ReadingContract, QtWindows);
INSTANTIATE_TYPED_TEST_SUITE_P(Contract, PaintedTextContract, QtWindows);
}  // namespace ranvel::testing

int main(int argc, char** argv) {
  // Offscreen also when the tests are listed at build time.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Reads QT_QPA_PLATFORM while it is built, so the variable must be set before this. It also
  // takes Qt's own arguments out of argv before GoogleTest reads the rest.
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
