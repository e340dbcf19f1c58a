// The window contract: what both front ends do alike, as the operator and a
// screen reader meet it, checked by one table per behaviour through a
// WindowDriver (WindowDriver.h). Each front end's tests instantiate it with
// a driver type of its own, declared outside any namespace, made afresh for
// every test:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Contract, WindowContract, QtWindows);
//
// What only one toolkit can show stays in that front end's own tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/FrameReader.h"
#include "port/PortConnection.h"
#include "tests/support/FakeDevices.h"
#include "tests/ui/contract/WindowDriver.h"
#include "text/Cp1251.h"
#include "text/StatusTexts.h"

namespace ranvel::testing {

namespace contract {

inline std::string Utf8Of(std::string_view cp1251) { return text::Cp1251ToUtf8(cp1251); }

// Where a control stands, at 96 DPI, in its group box (or on its form when
// it has none), with the text it shows; nullptr for a text of the build's
// own or none.
struct Placed {
  const char* form;
  const char* name;
  const char* group;
  Box rect;
  const char* text;
};

inline constexpr Placed kPlaced[] = {
    {"fRanvel", "gbIndicator", nullptr, {8, 8, 145, 137}, "Магнитная индукция:"},
    {"fRanvel", "lBx", "gbIndicator", {8, 32, 12, 13}, "Bx"},
    {"fRanvel", "lBy", "gbIndicator", {8, 56, 12, 13}, "By"},
    {"fRanvel", "lBz", "gbIndicator", {8, 80, 12, 13}, "Bz"},
    {"fRanvel", "lB", "gbIndicator", {8, 104, 7, 13}, "B"},
    {"fRanvel", "eBx", "gbIndicator", {32, 24, 57, 21}, ""},
    {"fRanvel", "eBy", "gbIndicator", {32, 48, 57, 21}, ""},
    {"fRanvel", "eBz", "gbIndicator", {32, 72, 57, 21}, ""},
    {"fRanvel", "eB", "gbIndicator", {32, 96, 57, 21}, ""},
    {"fRanvel", "lBx_01", "gbIndicator", {96, 32, 27, 13}, "мкТл"},
    {"fRanvel", "lBy_01", "gbIndicator", {96, 56, 27, 13}, "мкТл"},
    {"fRanvel", "lBz_01", "gbIndicator", {96, 80, 27, 13}, "мкТл"},
    {"fRanvel", "lB_01", "gbIndicator", {96, 104, 27, 13}, "мкТл"},
    {"fRanvel", "gbCOMport", nullptr, {160, 8, 89, 137}, "COM-порт:"},
    {"fRanvel", "cbPort", "gbCOMport", {8, 24, 73, 21}, ""},
    {"fRanvel", "bRead", "gbCOMport", {8, 56, 73, 25}, "ПУСК"},
    {"fRanvel", "eReady", "gbCOMport", {8, 96, 73, 21}, ""},
    {"fRanvel", "bInfo", nullptr, {8, 152, 65, 25}, "Инфо"},
    {"fRanvel", "bbExit", nullptr, {168, 152, 73, 25}, "Выкл"},
    {"fInform", "gbRules", nullptr, {8, 8, 337, 121}, "Порядок работы:"},
    {"fInform",
     "lRules00",
     "gbRules",
     {8, 16, 316, 13},
     "Подключить микротесламетр Ranvel к USB-порту компьютера"},
    {"fInform",
     "lRules01",
     "gbRules",
     {8, 32, 322, 13},
     "Выбрать COM-порт, через котороый работает микротесламетр"},
    {"fInform",
     "lRules02",
     "gbRules",
     {8, 48, 282, 13},
     "Для запуска считывания данных  нажать кнопку ПУСК"},
    {"fInform",
     "lRules05",
     "gbRules",
     {8, 64, 302, 13},
     "Показания прибора дублируются на мониторе компьютера"},
    {"fInform", "lRules03", "gbRules", {8, 80, 182, 13}, "Для останова нажать кнопку СТОП"},
    {"fInform",
     "lRules04",
     "gbRules",
     {8, 96, 230, 13},
     "Для получения справки нажать кнопку Инфо"},
    {"fInform", "gbErrors", nullptr, {8, 136, 337, 105}, "Коды ошибок:"},
    {"fInform", "lError01", "gbErrors", {8, 16, 201, 13}, "Ошибка 1: Неверный дескриптор порта"},
    {"fInform",
     "lError02",
     "gbErrors",
     {8, 32, 225, 13},
     "Ошибка 2: Не считывается состояние порта"},
    {"fInform",
     "lError03",
     "gbErrors",
     {8, 48, 271, 13},
     "Ошибка 3: Не переустанавливается состояние порта"},
    {"fInform",
     "lError04",
     "gbErrors",
     {8, 64, 279, 13},
     "Ошибка 4: Не выполняется процедура чтения из порта"},
    {"fInform", "lError05", "gbErrors", {8, 80, 148, 13}, "Ошибка 5: Неверные данные"},
    {"fInform", "gbContact", nullptr, {360, 8, 169, 121}, "Контактная информация:"},
    {"fInform", "lContact01", "gbContact", {8, 16, 128, 13}, nullptr},
    {"fInform", "lContact02", "gbContact", {8, 32, 66, 13}, nullptr},
    {"fInform", "lContact03", "gbContact", {8, 48, 114, 13}, nullptr},
    {"fInform", "lContact04", "gbContact", {8, 64, 127, 13}, nullptr},
    {"fInform", "lContact05", "gbContact", {8, 80, 134, 13}, nullptr},
    {"fInform", "lContact06", "gbContact", {8, 96, 137, 13}, nullptr},
    {"fInform", "gbProgram", nullptr, {360, 136, 169, 57}, "О программе:"},
    {"fInform", "lPr01", "gbProgram", {8, 16, 121, 13}, "Микротесламетр Ranvel"},
    {"fInform", "lPr02", "gbProgram", {8, 32, 55, 13}, "Версия 1.0"},
    {"fInform", "BitBtn1", nullptr, {448, 216, 75, 25}, "Выход"},
};

inline const Placed* FindPlaced(std::string_view name) {
  for (const Placed& placed : kPlaced)
    if (name == placed.name) return &placed;
  return nullptr;
}

// A frame for every tick that may come, so that acquisition, once
// started, goes on by itself.
inline void FramesForEveryTick(platform::FakeSerial& fake) {
  for (int i = 0; i < 400; ++i) fake.QueueRead("Bx: 1.00 By: 2.00 Bz: 3.00 B:  3.74 \r\n");
}

using ranvel::testing::SetDevices;

}  // namespace contract

template <class Driver>
class WindowContract : public ::testing::Test {
 protected:
  // The windows as at start again, for the next row of a table (the old
  // ones go first: the window objects are the program's one pair).
  void Renew() {
    w.reset();
    w = std::make_unique<Driver>();
  }

  int Opens() { return static_cast<int>(w->fake().CallsOf(platform::Op::CreateFileA).size()); }

  std::unique_ptr<WindowDriver> w = std::make_unique<Driver>();
};

TYPED_TEST_SUITE_P(WindowContract);

using contract::Utf8Of;

TYPED_TEST_P(WindowContract, ControlsStandAtTheirRectanglesWithTheirTexts) {
  auto& w = *this->w;
  for (const contract::Placed& placed : contract::kPlaced) {
    SCOPED_TRACE(placed.name);
    Box origin{};
    if (placed.group != nullptr) origin = contract::FindPlaced(placed.group)->rect;
    const Box rect = w.Rect(placed.name);
    EXPECT_EQ(rect.left, w.Scaled(origin.left + placed.rect.left));
    EXPECT_EQ(rect.top, w.Scaled(origin.top + placed.rect.top));
    // A contact line is as long as the build's own text.
    if (placed.text != nullptr) {
      EXPECT_EQ(rect.width, w.Scaled(placed.rect.width));
    }
    EXPECT_EQ(rect.height, w.Scaled(placed.rect.height));
    if (placed.group != nullptr) {  // inside its group box, as that stands
      const Box box = w.Rect(placed.group);
      EXPECT_GE(rect.left, box.left);
      EXPECT_GE(rect.top, box.top);
      EXPECT_LE(rect.left + rect.width, box.left + box.width);
      EXPECT_LE(rect.top + rect.height, box.top + box.height);
    }
    if (placed.text != nullptr) {
      EXPECT_EQ(w.Text(placed.name), placed.text);
    }
  }
}

TYPED_TEST_P(WindowContract, FormsHaveTheirBordersCaptionsAndClientAreas) {
  auto& w = *this->w;
  // Before any button has had the focus, which may make it the default
  // one for a while.
  EXPECT_TRUE(w.DefaultButton("bRead"));
  const struct {
    const char* form;
    const char* caption;
    int width, height;
    bool minimizeBox;
    const char* closeButton;
  } forms[] = {
      {"fRanvel", "Микротесламетр Ranvel V1.0", 252, 183, true, "bbExit"},
      {"fInform", "Информация", 537, 248, false, "BitBtn1"},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.form);
    const FormStyle style = w.StyleOf(form.form);
    EXPECT_TRUE(style.systemMenu);
    EXPECT_EQ(style.minimizeBox, form.minimizeBox);
    EXPECT_FALSE(style.maximizeBox);
    EXPECT_FALSE(style.sizable);
    EXPECT_EQ(w.Text(form.form), form.caption);
    const Box client = w.Rect(form.form);
    EXPECT_EQ(client.width, w.Scaled(form.width));
    EXPECT_EQ(client.height, w.Scaled(form.height));
    EXPECT_TRUE(w.HasWindowIcon(form.form));
    EXPECT_TRUE(w.HasCloseGlyph(form.closeButton));
    EXPECT_TRUE(w.TabStop(form.closeButton));
  }
}

// The main window stands in the middle of the screen: its frame's centre
// is the screen's, to within the width of the frame's side borders (a front
// end may centre the client area's size before the system has put a
// border round it). Twice the distance is compared, to keep to whole
// pixels.
TYPED_TEST_P(WindowContract, MainWindowStandsInTheCentreOfTheScreen) {
  auto& w = *this->w;
  ASSERT_TRUE(w.Show("fRanvel"));
  const Box frame = w.Frame("fRanvel");
  const Box client = w.Rect("fRanvel");
  const Box screen = w.Screen();
  const int borders = frame.width - client.width + 1;
  EXPECT_LE(std::abs((2 * frame.left + frame.width) - (2 * screen.left + screen.width)), borders);
  EXPECT_LE(std::abs((2 * frame.top + frame.height) - (2 * screen.top + screen.height)), borders);
}

TYPED_TEST_P(WindowContract, InformationWindowIsMadeHiddenAndShownAtItsPlace) {
  auto& w = *this->w;
  EXPECT_FALSE(w.Visible("fInform"));
  ASSERT_TRUE(w.Show("fInform"));
  const Box frame = w.Frame("fInform");
  const Box screen = w.Screen();
  EXPECT_EQ(frame.left - screen.left, w.Scaled(20));
  EXPECT_EQ(frame.top - screen.top, w.Scaled(22));
  EXPECT_EQ(w.FocusName(), "BitBtn1");
}

TYPED_TEST_P(WindowContract, StartsIdleWithEmptyFields) {
  auto& w = *this->w;
  ASSERT_TRUE(w.Show("fRanvel"));
  for (const char* field : {"eBx", "eBy", "eBz", "eB", "eReady"}) EXPECT_EQ(w.Text(field), "");
  EXPECT_EQ(w.Text("bRead"), Utf8Of(status::kStart));
  EXPECT_TRUE(w.Entries().empty());
  EXPECT_FALSE(w.Visible("fInform"));
  // Ticks come, and with acquisition off they do nothing.
  const auto since = std::chrono::steady_clock::now();
  w.WaitUntil(
      [&] { return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(300); });
  EXPECT_TRUE(w.fake().calls.empty());  // nothing is opened or listed at start
}

TYPED_TEST_P(WindowContract, FirstFocusIsOffThenTabOrder) {
  auto& w = *this->w;
  ASSERT_TRUE(w.Show("fRanvel"));
  EXPECT_EQ(w.FocusName(), "bbExit");
  for (const char* next : {"bInfo", "cbPort", "bRead", "bbExit"}) {
    w.Send(Key::kTab);
    EXPECT_EQ(w.FocusName(), next);
  }
  for (const char* previous : {"bRead", "cbPort", "bInfo", "bbExit"}) {
    w.Send(Key::kBackTab);
    EXPECT_EQ(w.FocusName(), previous);
  }
}

TYPED_TEST_P(WindowContract, KeyActsOnTheFocusOwner) {
  const struct {
    int tabs;  // from the first focus owner, bbExit
    Key key;
    const char* effect;  // "closed", "info", "started" or "none"
  } cases[] = {
      {0, Key::kEnter, "closed"},  {0, Key::kKeypadEnter, "closed"}, {0, Key::kSpace, "closed"},
      {1, Key::kEnter, "info"},    {1, Key::kSpace, "info"},         {2, Key::kEnter, "started"},
      {3, Key::kEnter, "started"}, {3, Key::kSpace, "started"},      {0, Key::kEscape, "none"},
      {1, Key::kEscape, "none"},   {2, Key::kEscape, "none"},        {3, Key::kEscape, "none"},
  };
  for (const auto& key : cases) {
    SCOPED_TRACE(std::to_string(key.tabs) + " tabs, key " + std::to_string(int(key.key)));
    this->Renew();
    auto& w = *this->w;
    w.fake().AddDevice("COM3");
    PortName = "COM3";
    contract::FramesForEveryTick(w.fake());
    ASSERT_TRUE(w.Show("fRanvel"));
    for (int i = 0; i < key.tabs; ++i) w.Send(Key::kTab);

    w.Send(key.key);

    const std::string effect = key.effect;
    EXPECT_EQ(!w.Visible("fRanvel"), effect == "closed");
    if (effect == "closed") continue;
    EXPECT_EQ(w.Visible("fInform"), effect == "info");
    EXPECT_EQ(Running, effect == "started" ? 1 : 0);
    EXPECT_EQ(w.Text("bRead"), Utf8Of(effect == "started" ? status::kStop : status::kStart));
  }
}

TYPED_TEST_P(WindowContract, IndicatorTakesNoInputYetLooksOrdinary) {
  auto& w = *this->w;
  ASSERT_TRUE(w.Show("fRanvel"));
  EXPECT_TRUE(w.Enabled("gbIndicator"));
  for (const char* name : {"eBx", "eBy", "eBz", "eB"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(w.Enabled(name));  // the ordinary look, not greyed
    EXPECT_FALSE(w.TabStop(name));
    EXPECT_TRUE(w.ReadOnly(name));
    w.Press(name);
    EXPECT_EQ(w.FocusName(), "bbExit");
  }
  EXPECT_FALSE(w.Enabled("eReady"));
  EXPECT_FALSE(w.TabStop("eReady"));
  w.Press("eReady");
  EXPECT_EQ(w.FocusName(), "bbExit");
  for (const char* name : {"bbExit", "bInfo", "cbPort", "bRead"})
    EXPECT_TRUE(w.TabStop(name)) << name;
}

TYPED_TEST_P(WindowContract, StartBeforeAnyPickShowsError1ThenTickGivesUp) {
  auto& w = *this->w;
  ASSERT_TRUE(w.Show("fRanvel"));
  w.Press("bRead");
  // The open failed at once; a tick may have ended acquisition since.
  const auto opens = w.fake().CallsOf(platform::Op::CreateFileA);
  ASSERT_GE(opens.size(), 1u);
  EXPECT_EQ(opens[0].text, "\\\\.\\");
  if (Running == 1) {
    EXPECT_EQ(w.Text("bRead"), Utf8Of(status::kStop));
    EXPECT_EQ(w.Text("eReady"), Utf8Of(status::kError1));
  }
  // The next tick ends acquisition on the unopened device.
  ASSERT_TRUE(w.WaitUntil([] { return Running == 0; }));
  EXPECT_EQ(w.Text("eReady"), Utf8Of(status::kError4));
  EXPECT_EQ(w.Text("bRead"), Utf8Of(status::kStart));
  EXPECT_EQ(opens.size(), 1u);
}

TYPED_TEST_P(WindowContract, StartAndStopToggleRunningAndDevice) {
  auto& w = *this->w;
  w.fake().AddDevice("COM3");
  PortName = "COM3";
  contract::FramesForEveryTick(w.fake());
  ASSERT_TRUE(w.Show("fRanvel"));

  w.Press("bRead");
  EXPECT_EQ(Running, 1);
  EXPECT_EQ(w.fake().OpenHandles(), 1);
  EXPECT_EQ(w.Text("bRead"), Utf8Of(status::kStop));
  EXPECT_EQ(w.Text("eReady"), Utf8Of(status::kReady));

  w.Press("bRead");
  EXPECT_EQ(Running, 0);
  EXPECT_EQ(w.fake().OpenHandles(), 0);
  EXPECT_EQ(PortHandle, platform::NO_HANDLE);
  EXPECT_EQ(w.Text("bRead"), Utf8Of(status::kStart));
  EXPECT_EQ(w.Text("eReady"), Utf8Of(status::kReady));  // the status stays on screen
}

TYPED_TEST_P(WindowContract, PickWhileAcquiringSwitchesPort) {
  auto& w = *this->w;
  contract::SetDevices(w.fake(), {"COM3", "COM4"});
  contract::FramesForEveryTick(w.fake());
  ASSERT_TRUE(w.Show("fRanvel"));
  w.DropDown();
  w.Pick(0);
  w.Press("bRead");
  EXPECT_EQ(Running, 1);

  w.Pick(1);

  EXPECT_EQ(PortName, "COM4");
  EXPECT_EQ(Running, 1);
  EXPECT_EQ(w.Text("bRead"), Utf8Of(status::kStop));
  EXPECT_EQ(w.fake().OpenHandles(), 1);
  EXPECT_EQ(w.fake().CallsOf(platform::Op::CreateFileA).back().text, "\\\\.\\COM4");
}

TYPED_TEST_P(WindowContract, TimerPollsAndFieldsFollowTheFrame) {
  auto& w = *this->w;
  w.fake().AddDevice("COM3");
  PortName = "COM3";
  w.fake().QueueRead("Bx: 12.34 By: -5.678 Bz: +0.005 B:  13.07 \r\n");
  ASSERT_TRUE(w.Show("fRanvel"));
  w.Press("bRead");

  ASSERT_TRUE(w.WaitUntil([&] { return w.Text("eB") == "13.07"; }));
  EXPECT_EQ(w.Text("eBx"), "12.34");
  EXPECT_EQ(w.Text("eBy"), "-5.678");
  EXPECT_EQ(w.Text("eBz"), "+0.005");
  EXPECT_FALSE(w.fake().CallsOf(platform::Op::PurgeComm).empty());
}

// Each failure of the link shows its status, on a pick or while reading.
TYPED_TEST_P(WindowContract, FailuresShowTheirStatus) {
  const struct {
    platform::Op fails;  // the call that fails (ReadFile: none fails, the frames are wrong)
    bool start;          // shown after START rather than after the pick
    std::string_view status;
  } cases[] = {
      {platform::Op::CreateFileA, false, status::kError1},
      {platform::Op::GetCommState, false, status::kError2},
      {platform::Op::SetCommState, false, status::kError3},
      {platform::Op::ReadFile, true, status::kError5},
  };
  for (const auto& failure : cases) {
    SCOPED_TRACE(Utf8Of(failure.status));
    this->Renew();
    auto& w = *this->w;
    contract::SetDevices(w.fake(), {"COM3"});
    if (failure.fails == platform::Op::ReadFile)
      for (int i = 0; i < 400; ++i) w.fake().QueueRead("bx: 1.00 By: 2.00\r\n");
    else
      w.fake().FailCall(failure.fails);
    ASSERT_TRUE(w.Show("fRanvel"));
    w.DropDown();
    w.Pick(0);
    if (failure.start) {
      EXPECT_EQ(w.Text("eReady"), Utf8Of(status::kReady));
      w.Press("bRead");
      EXPECT_TRUE(w.WaitUntil([&] { return w.Text("eReady") == Utf8Of(failure.status); }));
      EXPECT_EQ(Running, 1);
    } else {
      EXPECT_EQ(w.Text("eReady"), Utf8Of(failure.status));
      EXPECT_EQ(Running, 0);
      EXPECT_EQ(w.Text("bRead"), Utf8Of(status::kStart));
    }
    EXPECT_EQ(PortName, "COM3");
  }
}

TYPED_TEST_P(WindowContract, InfoTwiceShowsOneWindowActivated) {
  auto& w = *this->w;
  ASSERT_TRUE(w.Show("fRanvel"));
  w.Press("bInfo");
  ASSERT_TRUE(w.WaitUntil([&] { return w.Active("fInform"); }));
  EXPECT_TRUE(w.Visible("fInform"));
  ASSERT_TRUE(w.Show("fRanvel"));

  w.Press("bInfo");
  // Activation takes a turn or two of the loop; a click that leaves the
  // window behind fails here in seconds.
  EXPECT_TRUE(w.WaitUntil([&] { return w.Active("fInform"); }, std::chrono::seconds(3)));
  EXPECT_EQ(w.InformationWindows(), 1);
  EXPECT_FALSE(w.Modal("fInform"));
}

TYPED_TEST_P(WindowContract, ClosingInformLeavesAcquisitionAlone) {
  auto& w = *this->w;
  w.fake().AddDevice("COM3");
  PortName = "COM3";
  contract::FramesForEveryTick(w.fake());
  ASSERT_TRUE(w.Show("fRanvel"));
  w.Press("bRead");
  w.Press("bInfo");
  ASSERT_TRUE(w.WaitUntil([&] { return w.Active("fInform"); }));

  w.Press("BitBtn1");

  EXPECT_FALSE(w.Visible("fInform"));
  EXPECT_TRUE(w.Visible("fRanvel"));
  EXPECT_EQ(Running, 1);
  EXPECT_EQ(w.fake().OpenHandles(), 1);
}

TYPED_TEST_P(WindowContract, KeyOnTheInformationWindowsButton) {
  const struct {
    Key key;
    bool hides;
  } cases[] = {
      {Key::kEnter, true}, {Key::kKeypadEnter, true}, {Key::kSpace, true}, {Key::kEscape, false}};
  for (const auto& key : cases) {
    SCOPED_TRACE(int(key.key));
    this->Renew();
    auto& w = *this->w;
    ASSERT_TRUE(w.Show("fInform"));
    w.Send(key.key);
    EXPECT_EQ(w.Visible("fInform"), !key.hides);
  }
}

TYPED_TEST_P(WindowContract, ClosingInformHidesItAndKeepsItsPlace) {
  auto& w = *this->w;
  ASSERT_TRUE(w.Show("fInform"));
  w.MoveTo("fInform", 100, 120);
  w.CloseBox("fInform");
  EXPECT_FALSE(w.Visible("fInform"));
  ASSERT_TRUE(w.Show("fInform"));
  const Box frame = w.Frame("fInform");
  EXPECT_EQ(frame.left, 100);
  EXPECT_EQ(frame.top, 120);
  EXPECT_EQ(w.FocusName(), "BitBtn1");
}

TYPED_TEST_P(WindowContract, ContactLinesKeepTheirPrefixesInsideTheirGroup) {
  auto& w = *this->w;
  const struct {
    const char* name;
    const char* prefix;
  } lines[] = {{"lContact01", ""},
               {"lContact02", ""},
               {"lContact03", "E-mail: "},
               {"lContact04", "Сайт: "},
               {"lContact05", "Тел./факс: "},
               {"lContact06", "Моб. тел.: "}};
  const Box group = w.Rect("gbContact");
  for (const auto& line : lines) {
    SCOPED_TRACE(line.name);
    EXPECT_LT(w.Rect(line.name).left + w.Rect(line.name).width, group.left + group.width);
    const std::string text = w.Text(line.name);
    EXPECT_EQ(text.rfind(line.prefix, 0), 0u) << text;
    EXPECT_GT(text.size(), std::string_view(line.prefix).size());
  }
}

// Off and the close box, with the information window open or hidden: the
// device is released and the program's loop ends with 0.
TYPED_TEST_P(WindowContract, ClosingTheMainWindowEndsTheLoopAndReleasesTheDevice) {
  for (const char* how : {"Off", "close box"})
    for (bool informShown : {false, true}) {
      SCOPED_TRACE(std::string(how) + (informShown ? ", information shown" : ""));
      this->Renew();
      auto& w = *this->w;
      w.fake().AddDevice("COM3");
      PortName = "COM3";
      // Idle with the device open: ticks on the silent device would
      // otherwise close it themselves.
      OpenPort();
      ASSERT_TRUE(w.Show("fRanvel"));
      if (informShown) {
        ASSERT_TRUE(w.Show("fInform"));
        ASSERT_TRUE(w.Show("fRanvel"));
      }
      ASSERT_EQ(w.fake().OpenHandles(), 1);

      EXPECT_EQ(w.EndBy(how), 0);

      EXPECT_FALSE(w.Visible("fRanvel"));
      EXPECT_EQ(w.fake().OpenHandles(), 0);
      EXPECT_EQ(PortHandle, platform::NO_HANDLE);
    }
}

// A failed port discovery: the error box's text and look, that it blocks
// the windows while acquisition goes on behind it, and that the list keeps
// its entries afterwards.
TYPED_TEST_P(WindowContract, FailedDiscoveryIsShownAndTheProgramGoesOn) {
  auto& w = *this->w;
  contract::SetDevices(w.fake(), {"COM3", "COM4"});
  ASSERT_TRUE(w.Show("fInform"));  // open too: it takes no input either
  ASSERT_TRUE(w.Show("fRanvel"));
  w.DropDown();  // a first list that succeeds
  w.Pick(0);
  contract::FramesForEveryTick(w.fake());
  w.Press("bRead");
  ASSERT_EQ(Running, 1);
  w.fake().QueueQuery({0, platform::ERROR_ACCESS_DENIED, {}});
  w.fake().messages[platform::ERROR_ACCESS_DENIED] = "Отказано в доступе\r\n"_cp1251;

  const SeenErrorBox seen = w.OpenListWithFailingDiscovery();

  ASSERT_TRUE(seen.seen);
  EXPECT_EQ(seen.caption, "Микротесламетр Ranvel V1.0");
  EXPECT_EQ(seen.text, "Отказано в доступе.");
  EXPECT_TRUE(seen.errorIcon);
  EXPECT_EQ(seen.buttons, 1);
  EXPECT_FALSE(seen.windowsTookInput);
  EXPECT_EQ(Running, 1);
  EXPECT_EQ(seen.valueBehind, "3.74");  // acquisition went on behind the box
  // The list keeps its entries and the shown one; the program goes on.
  EXPECT_EQ(w.Entries(), (std::vector<std::string>{"COM3", "COM4"}));
  EXPECT_EQ(w.Text("cbPort"), "COM3");
  EXPECT_EQ(PortName, "COM3");
  EXPECT_TRUE(w.Visible("fRanvel"));
  EXPECT_TRUE(w.Enabled("fRanvel"));
  EXPECT_TRUE(w.Enabled("fInform"));
  // The next drop-down lists again, and shows no entry.
  w.DropDown();
  EXPECT_EQ(w.Entries().size(), 2u);
  EXPECT_EQ(w.ShownEntry(), -1);
}

REGISTER_TYPED_TEST_SUITE_P(
    WindowContract, ControlsStandAtTheirRectanglesWithTheirTexts,
    FormsHaveTheirBordersCaptionsAndClientAreas, MainWindowStandsInTheCentreOfTheScreen,
    InformationWindowIsMadeHiddenAndShownAtItsPlace, StartsIdleWithEmptyFields,
    FirstFocusIsOffThenTabOrder, KeyActsOnTheFocusOwner, IndicatorTakesNoInputYetLooksOrdinary,
    StartBeforeAnyPickShowsError1ThenTickGivesUp, StartAndStopToggleRunningAndDevice,
    PickWhileAcquiringSwitchesPort, TimerPollsAndFieldsFollowTheFrame, FailuresShowTheirStatus,
    InfoTwiceShowsOneWindowActivated, ClosingInformLeavesAcquisitionAlone,
    KeyOnTheInformationWindowsButton, ClosingInformHidesItAndKeepsItsPlace,
    ContactLinesKeepTheirPrefixesInsideTheirGroup,
    ClosingTheMainWindowEndsTheLoopAndReleasesTheDevice, FailedDiscoveryIsShownAndTheProgramGoesOn);

// The port list: rebuilt just before it opens, and every change of the
// shown entry by the operator (a click, arrow keys with the list open or
// closed, type-ahead) is a pick that reopens the connection on that port;
// a list dismissed is none.
template <class Driver>
class PortListContract : public WindowContract<Driver> {
 protected:
  void SetUp() override {
    contract::SetDevices(this->w->fake(), {"COM3", "LPT1", "COM4", "COM10"});
    this->w->SetTypeAheadClock([this] { return now; });
    ASSERT_TRUE(this->w->Show("fRanvel"));
    this->w->Send(Key::kTab);
    this->w->Send(Key::kTab);
    ASSERT_EQ(this->w->FocusName(), "cbPort");
  }
  // Opens the list as the operator does, by the keyboard.
  void OpenList() {
    this->w->Send(Key::kF4);
    ASSERT_TRUE(this->w->WaitUntil([this] { return this->w->ListOpen(); }));
  }
  void CloseList() {
    this->w->Send(Key::kEscape);
    ASSERT_TRUE(this->w->WaitUntil([this] { return !this->w->ListOpen(); }));
  }

  std::chrono::steady_clock::time_point now{};
};

TYPED_TEST_SUITE_P(PortListContract);

TYPED_TEST_P(PortListContract, DropDownRebuildsListAndShowsNoEntry) {
  auto& w = *this->w;
  this->OpenList();
  EXPECT_EQ(w.Entries(), (std::vector<std::string>{"COM3", "COM4", "COM10"}));
  EXPECT_EQ(w.ShownEntry(), -1);
  EXPECT_EQ(this->Opens(), 0);  // opening the list picks nothing

  // The next drop-down lists the system's names as they are then, those
  // that begin with "COM" (CON does not, COMX does).
  this->CloseList();
  contract::SetDevices(w.fake(), {"CON", "COMX", "COM7", "CO", "com8"});
  this->OpenList();
  EXPECT_EQ(w.Entries(), (std::vector<std::string>{"COMX", "COM7"}));
  this->CloseList();
}

TYPED_TEST_P(PortListContract, DismissingListKeepsPickAndDevice) {
  auto& w = *this->w;
  this->OpenList();
  w.Send(Key::kDown);
  w.Send(Key::kEnter);
  EXPECT_TRUE(w.WaitUntil([&] { return !w.ListOpen(); }));
  EXPECT_EQ(PortName, "COM3");
  EXPECT_EQ(Running, 0);  // Enter in the open list is not START
  const platform::HANDLE handle = PortHandle;

  this->OpenList();
  this->CloseList();

  EXPECT_EQ(w.ShownEntry(), -1);
  EXPECT_EQ(PortName, "COM3");
  EXPECT_EQ(PortHandle, handle);
  EXPECT_EQ(w.fake().OpenHandles(), 1);
  EXPECT_EQ(this->Opens(), 1);
  EXPECT_EQ(Running, 0);  // Escape in the open list is nothing else either
}

TYPED_TEST_P(PortListContract, DismissingListAfterSteppingKeepsTheLastPick) {
  auto& w = *this->w;
  this->OpenList();
  w.Send(Key::kDown);
  w.Send(Key::kDown);
  EXPECT_EQ(PortName, "COM4");
  this->CloseList();
  // Whatever the list shows after it, the pick and the device stand.
  EXPECT_EQ(PortName, "COM4");
  EXPECT_EQ(w.fake().OpenHandles(), 1);
  EXPECT_EQ(this->Opens(), 2);
}

TYPED_TEST_P(PortListContract, ClickOnEntryPicksIt) {
  auto& w = *this->w;
  this->OpenList();
  w.ClickEntry(1);
  EXPECT_TRUE(w.WaitUntil([&] { return !w.ListOpen(); }));
  EXPECT_EQ(w.Text("cbPort"), "COM4");
  EXPECT_EQ(PortName, "COM4");
  EXPECT_EQ(this->Opens(), 1);
  EXPECT_EQ(w.fake().OpenHandles(), 1);
  EXPECT_EQ(w.Text("eReady"), Utf8Of(status::kReady));
}

// After «Ошибка 1» the open list still shows the port that failed; the
// operator clicks that same entry once the instrument is plugged in, and it
// is opened again.
TYPED_TEST_P(PortListContract, ClickOnTheShownEntryAgainAfterError1OpensIt) {
  auto& w = *this->w;
  w.fake().FailCall(platform::Op::CreateFileA, platform::ERROR_FILE_NOT_FOUND);
  this->OpenList();
  w.Send(Key::kDown);
  EXPECT_EQ(PortName, "COM3");
  EXPECT_EQ(w.Text("eReady"), Utf8Of(status::kError1));
  EXPECT_EQ(w.fake().OpenHandles(), 0);
  ASSERT_TRUE(w.ListOpen());
  ASSERT_EQ(w.ShownEntry(), 0);

  w.ClickEntry(0);
  EXPECT_TRUE(w.WaitUntil([&] { return !w.ListOpen(); }));
  EXPECT_EQ(this->Opens(), 2);
  EXPECT_EQ(w.fake().OpenHandles(), 1);
  EXPECT_EQ(w.Text("eReady"), Utf8Of(status::kReady));
}

TYPED_TEST_P(PortListContract, ArrowKeysWithListClosedPickEachStep) {
  auto& w = *this->w;
  this->OpenList();
  this->CloseList();
  const struct {
    Key key;
    const char* shown;
    int opens;
  } steps[] = {
      {Key::kDown, "COM3", 1},  {Key::kDown, "COM4", 2}, {Key::kDown, "COM10", 3},
      {Key::kDown, "COM10", 3},  // the last entry: nothing changes, no pick
      {Key::kUp, "COM4", 4},    {Key::kHome, "COM3", 5}, {Key::kEnd, "COM10", 6},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.opens);
    w.Send(step.key);
    EXPECT_EQ(w.Text("cbPort"), step.shown);
    EXPECT_EQ(PortName, step.shown);
    EXPECT_EQ(this->Opens(), step.opens);
    EXPECT_EQ(w.fake().OpenHandles(), 1);  // each pick closed the one before
  }
  EXPECT_FALSE(w.ListOpen());
  EXPECT_EQ(Running, 0);
}

TYPED_TEST_P(PortListContract, ArrowKeysWithListOpenPickEachStep) {
  auto& w = *this->w;
  this->OpenList();
  w.Send(Key::kDown);
  EXPECT_EQ(PortName, "COM3");
  w.Send(Key::kDown);
  EXPECT_EQ(PortName, "COM4");
  EXPECT_TRUE(w.ListOpen());
  EXPECT_EQ(w.ShownEntry(), 1);
  EXPECT_EQ(this->Opens(), 2);
  EXPECT_EQ(w.fake().OpenHandles(), 1);

  // Enter closes the list on the entry already picked, without a new pick.
  w.Send(Key::kEnter);
  EXPECT_TRUE(w.WaitUntil([&] { return !w.ListOpen(); }));
  EXPECT_EQ(w.Text("cbPort"), "COM4");
  EXPECT_EQ(this->Opens(), 2);
  EXPECT_EQ(Running, 0);
  EXPECT_EQ(w.Text("bRead"), Utf8Of(status::kStart));
}

TYPED_TEST_P(PortListContract, TypeAheadTakesTheFirstMatch) {
  using namespace std::chrono_literals;
  for (bool listOpen : {false, true}) {
    SCOPED_TRACE(listOpen ? "list open" : "list closed");
    this->Renew();
    this->SetUp();
    auto& w = *this->w;
    this->OpenList();
    if (!listOpen) this->CloseList();
    const struct {
      std::chrono::milliseconds pause;  // before the letter
      char letter;
      const char* shown;
      int opens;
    } steps[] = {
        {0ms, 'c', "COM3", 1},     // the first entry that begins with "c"
        {100ms, 'O', "COM3", 1},   // "cO": case ignored, same entry, no pick
        {499ms, 'm', "COM3", 1},   // less than half a second: "cOm"
        {499ms, '1', "COM10", 2},  // "cOm1"
        {500ms, 'c', "COM3", 3},   // half a second: "c" anew, the first match again
        {600ms, 'c', "COM3", 3},   // "c" again: still the first, not the next match
        {100ms, 'x', "COM3", 3},   // "cx" matches nothing: nothing changes
    };
    for (const auto& step : steps) {
      SCOPED_TRACE(step.letter);
      this->now += step.pause;
      w.Type(step.letter);
      EXPECT_EQ(w.Text("cbPort"), step.shown);
      EXPECT_EQ(PortName, step.shown);
      EXPECT_EQ(this->Opens(), step.opens);
    }
    EXPECT_EQ(w.ListOpen(), listOpen);
    if (listOpen) this->CloseList();
  }
}

TYPED_TEST_P(PortListContract, OpenListShowsEightRowsOf13PixelsAndScrolls) {
  auto& w = *this->w;
  std::vector<std::string> many;
  for (int i = 1; i <= 12; ++i) many.push_back("COM" + std::to_string(i));
  contract::SetDevices(w.fake(), many);
  this->OpenList();
  const ListRows rows = w.OpenListRows();
  EXPECT_EQ(rows.rowHeight, w.Scaled(13));
  EXPECT_EQ(rows.visibleRows, 8);
  EXPECT_TRUE(rows.scrolls);
  this->CloseList();
}

REGISTER_TYPED_TEST_SUITE_P(PortListContract, DropDownRebuildsListAndShowsNoEntry,
                            DismissingListKeepsPickAndDevice,
                            DismissingListAfterSteppingKeepsTheLastPick, ClickOnEntryPicksIt,
                            ClickOnTheShownEntryAgainAfterError1OpensIt,
                            ArrowKeysWithListClosedPickEachStep, ArrowKeysWithListOpenPickEachStep,
                            TypeAheadTakesTheFirstMatch,
                            OpenListShowsEightRowsOf13PixelsAndScrolls);

// What a screen reader reads: a control by what a sighted user reads of it
// (a button by its caption as it stands, a field by its label, the port
// list and the status field by their group's caption), in the order of
// the Tab order with each label right before its field.
template <class Driver>
class ReadingContract : public WindowContract<Driver> {};

TYPED_TEST_SUITE_P(ReadingContract);

TYPED_TEST_P(ReadingContract, MainWindowIsReadInOrderByWhatItShows) {
  auto& w = *this->w;
  ASSERT_TRUE(w.Show("fRanvel"));
  const std::string unit = "мкТл", port = "COM-порт:";
  const struct {
    const char* control;
    std::string name;
  } reads[] = {
      {"bbExit", "Выкл"},
      {"bInfo", "Инфо"},
      {"gbCOMport", port},
      {"cbPort", port},
      {"bRead", "ПУСК"},
      {"eReady", port},
      {"gbIndicator", "Магнитная индукция:"},
      {"lBx", "Bx"},
      {"eBx", "Bx"},
      {"lBx_01", unit},
      {"lBy", "By"},
      {"eBy", "By"},
      {"lBy_01", unit},
      {"lBz", "Bz"},
      {"eBz", "Bz"},
      {"lBz_01", unit},
      {"lB", "B"},
      {"eB", "B"},
      {"lB_01", unit},
  };
  std::vector<std::string> order, unread;
  for (const auto& read : reads) {
    order.emplace_back(read.control);
    EXPECT_EQ(w.AccessibleName(read.control).value_or(read.name), read.name) << read.control;
    if (!w.AccessibleName(read.control)) unread.push_back(read.control);
  }
  EXPECT_EQ(w.ReadingOrder("fRanvel"), order);

  // START/STOP is read as its caption now.
  contract::SetDevices(w.fake(), {"COM3"});
  PortName = "COM3";
  contract::FramesForEveryTick(w.fake());
  w.Press("bRead");
  EXPECT_EQ(w.AccessibleName("bRead"), "СТОП");
  if (!unread.empty()) {
    std::string names;
    for (const std::string& name : unread) names += " " + name;
    std::cout << "The system's interface read no name at all of:" << names << '\n';
  }
}

TYPED_TEST_P(ReadingContract, InformationWindowIsReadInItsTabOrderAsItsTextsStand) {
  auto& w = *this->w;
  const std::vector<std::string> order = w.ReadingOrder("fInform");
  ASSERT_EQ(order.size(), 24u);  // the button, four groups and their 19 lines
  EXPECT_EQ(order.front(), "BitBtn1");
  const auto at = [&](const char* name) {
    return std::find(order.begin(), order.end(), name) - order.begin();
  };
  EXPECT_LT(at("gbErrors"), at("gbContact"));
  EXPECT_LT(at("gbContact"), at("gbRules"));
  EXPECT_LT(at("gbRules"), at("gbProgram"));
  // The rules are read top to bottom, whatever their names.
  EXPECT_LT(at("lRules02"), at("lRules05"));
  EXPECT_LT(at("lRules05"), at("lRules03"));
  for (const std::string& name : order) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(w.Text(name).empty());
    EXPECT_EQ(w.AccessibleName(name).value_or(w.Text(name)), w.Text(name));
  }
}

REGISTER_TYPED_TEST_SUITE_P(ReadingContract, MainWindowIsReadInOrderByWhatItShows,
                            InformationWindowIsReadInItsTabOrderAsItsTextsStand);

// What each control paints of its text, against that text drawn whole in
// the Cyrillic version of the control's font: a missing column of the
// text's ink is a cut, ink that is not the text's is a wrong face.
template <class Driver>
class PaintedTextContract : public WindowContract<Driver> {};

TYPED_TEST_SUITE_P(PaintedTextContract);

TYPED_TEST_P(PaintedTextContract, EveryTextIsPaintedWholeInItsFace) {
  auto& w = *this->w;
  contract::SetDevices(w.fake(), {"COM3"});
  w.DropDown();
  w.Pick(0);  // the list shows an entry, the status field its status
  // The widest value a field takes: eight characters.
  for (const char* field : {"eBx", "eBy", "eBz", "eB"}) w.SetText(field, "12345678");
  w.SetText("eBy", "-5.67890");
  // As the operator sees them: both windows shown, the focus on Off.
  ASSERT_TRUE(w.Show("fInform"));
  ASSERT_TRUE(w.Show("fRanvel"));
  for (const contract::Placed& placed : contract::kPlaced) {
    SCOPED_TRACE(placed.name);
    const std::string text = w.Text(placed.name);
    ASSERT_FALSE(text.empty());
    const TextVerdict verdict = TextDiffers(w.Painted(placed.name), w.DrawnWhole(placed.name));
    EXPECT_EQ(verdict.why, "") << '"' << text << '"';
  }
}

REGISTER_TYPED_TEST_SUITE_P(PaintedTextContract, EveryTextIsPaintedWholeInItsFace);

}  // namespace ranvel::testing
