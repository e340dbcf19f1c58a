/*
 * Builds the information window by handing its description to Form, whose constructor creates all
 * the controls, and then finds each one by name for the public members. A name or kind that does
 * not match the description ends the program through qFatal in ControlNamed, so the two must
 * change together.
 */
#include "ui/qt/Inform.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "ui/InformDescription.h"

namespace ranvel {

// Constructing a TfInform does not set this pointer; it stays null until it is assigned.
TfInform* fInform = nullptr;

TfInform::TfInform(QWidget* parent) : Form(parent, ui::InformForm()) {
  gbRules = ControlNamed<QGroupBox>("gbRules");
  lRules00 = ControlNamed<QLabel>("lRules00");
  lRules01 = ControlNamed<QLabel>("lRules01");
  lRules02 = ControlNamed<QLabel>("lRules02");
  lRules05 = ControlNamed<QLabel>("lRules05");
  lRules03 = ControlNamed<QLabel>("lRules03");
  lRules04 = ControlNamed<QLabel>("lRules04");
  gbErrors = ControlNamed<QGroupBox>("gbErrors");
  lError01 = ControlNamed<QLabel>("lError01");
  lError02 = ControlNamed<QLabel>("lError02");
  lError03 = ControlNamed<QLabel>("lError03");
  lError04 = ControlNamed<QLabel>("lError04");
  lError05 = ControlNamed<QLabel>("lError05");
  gbContact = ControlNamed<QGroupBox>("gbContact");
  lContact01 = ControlNamed<QLabel>("lContact01");
  lContact02 = ControlNamed<QLabel>("lContact02");
  lContact03 = ControlNamed<QLabel>("lContact03");
  lContact04 = ControlNamed<QLabel>("lContact04");
  lContact05 = ControlNamed<QLabel>("lContact05");
  lContact06 = ControlNamed<QLabel>("lContact06");
  gbProgram = ControlNamed<QGroupBox>("gbProgram");
  lPr01 = ControlNamed<QLabel>("lPr01");
  lPr02 = ControlNamed<QLabel>("lPr02");
  BitBtn1 = ControlNamed<QPushButton>("BitBtn1");
}

// The member pointers own nothing: Qt deletes the controls as children of the form.
TfInform::~TfInform() = default;

}  // namespace ranvel
