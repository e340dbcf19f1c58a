// A window object of the program: it lives as long as its owner keeps it
// and is reachable through its module-level pointer (fRanvel, fInform)
// meanwhile; afterwards the pointer is null again.
#pragma once

namespace ranvel::ui {

template <class Form>
class FormObject {
 public:
  explicit FormObject(Form*& pointer) : pointer_(pointer) { pointer_ = &form_; }
  ~FormObject() { pointer_ = nullptr; }
  FormObject(const FormObject&) = delete;
  FormObject& operator=(const FormObject&) = delete;

  Form& operator*() { return form_; }
  Form* operator->() { return &form_; }

 private:
  Form*& pointer_;
  Form form_;
};

}  // namespace ranvel::ui
