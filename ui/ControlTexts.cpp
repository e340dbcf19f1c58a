/*
 * Decodes each text from Windows-1251 and sets it on its widget at once; the widgets are borrowed,
 * so they must exist and outlast the last call to a setter.
 */
#include "ui/ControlTexts.h"

#include "ui/FormLook.h"

namespace ranvel::ui {

void ControlTexts::SetReady(std::string_view text) { c_.eReady->setText(FromCp1251(text)); }

void ControlTexts::SetReadCaption(std::string_view text) { c_.bRead->setText(FromCp1251(text)); }

void ControlTexts::SetBx(std::string_view text) { c_.eBx->setText(FromCp1251(text)); }

void ControlTexts::SetBy(std::string_view text) { c_.eBy->setText(FromCp1251(text)); }

void ControlTexts::SetBz(std::string_view text) { c_.eBz->setText(FromCp1251(text)); }

void ControlTexts::SetB(std::string_view text) { c_.eB->setText(FromCp1251(text)); }

}  // namespace ranvel::ui
