// The information window, the program's built-in help: the order of work,
// the five error numbers in words, the maker's contact details and the
// program's name and version, drawn from its description
// (ui/InformDescription.h). Shown without being modal; its button and its
// close box only hide it.
#pragma once

#include "ui/qt/Form.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace ranvel {

class TfInform final : public ui::Form {
  Q_OBJECT

 public:
  explicit TfInform(QWidget* parent = nullptr);
  ~TfInform() override;

  QGroupBox* gbRules;
  QLabel* lRules00;
  QLabel* lRules01;
  QLabel* lRules02;
  QLabel* lRules05;
  QLabel* lRules03;
  QLabel* lRules04;
  QGroupBox* gbErrors;
  QLabel* lError01;
  QLabel* lError02;
  QLabel* lError03;
  QLabel* lError04;
  QLabel* lError05;
  QGroupBox* gbContact;
  QLabel* lContact01;
  QLabel* lContact02;
  QLabel* lContact03;
  QLabel* lContact04;
  QLabel* lContact05;
  QLabel* lContact06;
  QGroupBox* gbProgram;
  QLabel* lPr01;
  QLabel* lPr02;
  QPushButton* BitBtn1;
};

// The information window while the program runs; hidden until Info.
extern TfInform* fInform;

}  // namespace ranvel
