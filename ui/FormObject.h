// A window object of the program: it lives as long as its owner keeps it
// and is reachable through its module-level pointer (fRanvel, fInform)
// meanwhile; afterwards the pointer is null again. Both front ends keep
// their windows so.
#pragma once

namespace ranvel::ui {

template <class Window>
class FormObject {
 public:
  explicit FormObject(Window*& pointer) : pointer_(pointer) { pointer_ = &form_; }
  ~FormObject() { pointer_ = nullptr; }
  FormObject(const FormObject&) = delete;
  FormObject& operator=(const FormObject&) = delete;

  Window& operator*() { return form_; }
  Window* operator->() { return &form_; }

 private:
  Window*& pointer_;
  Window form_;
};

}  // namespace ranvel::ui
