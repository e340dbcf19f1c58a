#include "ui/qt/FormControls.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStyle>
#include <cstddef>

#include "ui/qt/Form.h"
#include "ui/qt/PortComboBox.h"

namespace ranvel::ui {

namespace {

QString CaptionOf(const ControlDescription& control) {
  QString caption = FromCp1251(control.caption);
  if (control.captionUtf8 != nullptr) caption += QString::fromUtf8(control.captionUtf8);
  return caption;
}

// A control without a tab stop never takes the focus; one with it keeps
// its kind's own way of taking it.
void SetFocusOf(QWidget& widget, const ControlDescription& control) {
  if (!control.tabStop) widget.setFocusPolicy(Qt::NoFocus);
}

QWidget* MakeGroupBox(const ControlDescription& control, QWidget& parent) {
  return new FormGroupBox(CaptionOf(control), &parent);
}

QWidget* MakeLabel(const ControlDescription& control, QWidget& parent) {
  return new QLabel(CaptionOf(control), &parent);
}

QWidget* MakeEdit(const ControlDescription& control, QWidget& parent) {
  auto* field = new QLineEdit(CaptionOf(control), &parent);
  SetFocusOf(*field, control);
  field->setEnabled(control.enabled);
  if (control.readOnly) {
    // Shows its text and takes no input, yet keeps the look of an ordinary
    // field (a disabled one would be greyed).
    field->setReadOnly(true);
    field->setContextMenuPolicy(Qt::NoContextMenu);
    field->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  return field;
}

QWidget* MakeButton(const ControlDescription& control, QWidget& parent) {
  auto* button = new QPushButton(CaptionOf(control), &parent);
  SetFocusOf(*button, control);
  button->setDefault(control.defaultButton);
  return button;
}

QWidget* MakeCloseButton(const ControlDescription& control, QWidget& parent) {
  auto* button = new QPushButton(CloseGlyph(*parent.style()), CaptionOf(control), &parent);
  SetFocusOf(*button, control);
  button->setDefault(control.defaultButton);
  return button;
}

QWidget* MakeComboBox(const ControlDescription& control, QWidget& parent) {
  auto* list = new PortComboBox(&parent);
  SetFocusOf(*list, control);
  return list;
}

// Whether `control` is a field that shows a text without a caption of its
// own, and so is read by the labels around it.
bool ReadByItsLabels(const ControlDescription& control) {
  return (control.kind == ControlKind::kEdit || control.kind == ControlKind::kComboBox) &&
         control.caption.empty();
}

bool IsLabelBeside(const ControlDescription& label, const ControlDescription& control) {
  return label.kind == ControlKind::kLabel && label.parent == control.parent;
}

void NameByLabels(QWidget& form, const FormDescription& description) {
  const auto controls = description.controls;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const ControlDescription& control = controls[i];
    if (!ReadByItsLabels(control)) continue;
    auto* widget = form.findChild<QWidget*>(QString::fromLatin1(control.name));
    if (i > 0 && IsLabelBeside(controls[i - 1], control)) {
      widget->setAccessibleName(CaptionOf(controls[i - 1]));
    } else if (control.parent != nullptr) {
      const ControlDescription* group = FindControl(description, control.parent);
      widget->setAccessibleName(CaptionOf(*group));
    }
    if (i + 1 < controls.size() && IsLabelBeside(controls[i + 1], control))
      widget->setAccessibleDescription(CaptionOf(controls[i + 1]));
  }
}

}  // namespace

QWidget* CreateControl(const ControlDescription& control, QWidget& parent) {
  QWidget* widget = nullptr;
  switch (control.kind) {
    case ControlKind::kGroupBox: widget = MakeGroupBox(control, parent); break;
    case ControlKind::kLabel: widget = MakeLabel(control, parent); break;
    case ControlKind::kEdit: widget = MakeEdit(control, parent); break;
    case ControlKind::kButton: widget = MakeButton(control, parent); break;
    case ControlKind::kCloseButton: widget = MakeCloseButton(control, parent); break;
    case ControlKind::kComboBox: widget = MakeComboBox(control, parent); break;
  }
  widget->setObjectName(QString::fromLatin1(control.name));
  widget->setGeometry(control.rect.left, control.rect.top, control.rect.width, control.rect.height);
  return widget;
}

void CreateControls(QWidget& form, const FormDescription& description) {
  QWidget* previousStop = nullptr;
  for (const ControlDescription& control : description.controls) {
    QWidget* parent = &form;
    if (control.parent != nullptr)
      parent = form.findChild<QWidget*>(QString::fromLatin1(control.parent));
    QWidget* widget = CreateControl(control, *parent);
    if (control.kind == ControlKind::kCloseButton)
      QObject::connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, &form,
                       &QWidget::close);
    if (control.tabStop) {
      if (previousStop != nullptr) QWidget::setTabOrder(previousStop, widget);
      previousStop = widget;
    }
  }
  NameByLabels(form, description);
}

}  // namespace ranvel::ui
