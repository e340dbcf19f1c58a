/*
 * Turns a form's description into live Qt widgets: one pass over the list creates, places and
 * links the controls, and a second gives them their texts for screen readers. The object name ties
 * the steps together, since parents, accessible texts and the form's later lookups find widgets by
 * it. Names must therefore be unique within a form, and a group box must come in the list before
 * the controls inside it.
 */
#include "ui/qt/FormControls.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStyle>

#include "ui/AccessibleText.h"
#include "ui/qt/Form.h"
#include "ui/qt/PortComboBox.h"

namespace ranvel::ui {

namespace {

QString Caption(const ControlDescription& control) { return FromControlText(CaptionOf(control)); }

// A control without a tab stop never takes the focus; one with it keeps
// its kind's own way of taking it.
void SetFocusOf(QWidget& widget, const ControlDescription& control) {
  if (!control.tabStop) widget.setFocusPolicy(Qt::NoFocus);
}

QWidget* MakeGroupBox(const ControlDescription& control, QWidget& parent) {
  return new FormGroupBox(Caption(control), &parent);
}

QWidget* MakeLabel(const ControlDescription& control, QWidget& parent) {
  return new QLabel(Caption(control), &parent);
}

QWidget* MakeEdit(const ControlDescription& control, QWidget& parent) {
  auto* field = new QLineEdit(Caption(control), &parent);
  SetFocusOf(*field, control);
  field->setEnabled(control.enabled);
  if (control.readOnly) {
    // Shows its text and takes no input, yet keeps the look of an ordinary
    // field (a disabled one would be greyed).
    field->setReadOnly(true);
    field->setContextMenuPolicy(Qt::NoContextMenu);
    // Clicks pass through to the parent widget, so the mouse can neither place a cursor nor select
    // text, which a read-only field would still allow.
    field->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  return field;
}

QWidget* MakeButton(const ControlDescription& control, QWidget& parent) {
  auto* button = new QPushButton(Caption(control), &parent);
  SetFocusOf(*button, control);
  // In a dialog push buttons are auto-default: one that has the focus answers Enter itself, and
  // this default answers it when the focus is elsewhere, as in a line edit.
  button->setDefault(control.defaultButton);
  return button;
}

QWidget* MakeCloseButton(const ControlDescription& control, QWidget& parent) {
  auto* button = new QPushButton(CloseGlyph(*parent.style()), Caption(control), &parent);
  SetFocusOf(*button, control);
  button->setDefault(control.defaultButton);
  return button;
}

QWidget* MakeComboBox(const ControlDescription& control, QWidget& parent) {
  auto* list = new PortComboBox(control.itemHeight, control.visibleItems, &parent);
  SetFocusOf(*list, control);
  return list;
}

// Runs after all the controls exist, because it finds them by name. An empty text is left unset,
// so that Qt can fall back on what the widget itself shows.
void NameForScreenReaders(QWidget& form, const FormDescription& description) {
  for (const ControlDescription& control : description.controls) {
    const AccessibleText text = AccessibleTextOf(description, control);
    if (text.name.empty() && text.description.empty()) continue;
    auto* widget = form.findChild<QWidget*>(QString::fromLatin1(control.name));
    if (!text.name.empty()) widget->setAccessibleName(FromControlText(text.name));
    if (!text.description.empty())
      widget->setAccessibleDescription(FromControlText(text.description));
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
  // The rectangle counts from the parent's corner: a control at (10, 20) in a group box at (8,
  // 100) stands at (18, 120) in the form.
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
    // The cast is unchecked, so ClosesForm may hold only for the two kinds made as a QPushButton.
    if (ClosesForm(control))
      QObject::connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, &form,
                       &QWidget::close);
    if (control.tabStop) {
      // Links each stop to the one before it: stops A, B, C give A to B, then B to C, and controls
      // without a tab stop are passed over.
      if (previousStop != nullptr) QWidget::setTabOrder(previousStop, widget);
      previousStop = widget;
    }
  }
  NameForScreenReaders(form, description);
}

}  // namespace ranvel::ui
