#pragma once
// The environment object's freeing topic: frees an object held by a
// variable and clears the variable, never throwing.
// The environment object `os` is one (Tos derives from every topic); a
// source that needs only this topic includes this header and calls through
// the accessor below.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "foundation/r_object.h"

namespace korvane {

class TosFreeing {
public:
  // Frees the object held in `ob` and clears the variable, even when the
  // destructor throws; never throws. False when freeing failed (logged, and
  // shown when `showerror`).
  template <class T>
  bool unassign(std::unique_ptr<T>& ob, bool showerror = true, const std::string& context = "") {
    if (!ob) return true;
    T* p = ob.release();
    std::string cls;
    try {
      cls = className(typeid(*p));
    } catch (...) {
      return unassignFailed(false, "casting to object", showerror, context, "");
    }
    try {
      delete p;
    } catch (const std::exception& e) {
      return unassignFailed(true, cls, showerror, context, e.what());
    } catch (...) {
      return unassignFailed(true, cls, showerror, context, "");
    }
    lastUnassignSet(cls);
    return true;
  }
  template <class T> bool unassign(std::unique_ptr<T>& ob, const std::string& context) {
    return unassign(ob, true, context);
  }
  template <class T> bool unassign(std::unique_ptr<T>& ob, const char* context) {
    return unassign(ob, true, std::string(context));
  }
  // Clears the variable now and frees the object `delay` ms later, from the
  // main loop.
  template <class T> void unassign(std::unique_ptr<T>& ob, int32_t delay) {
    if (!ob) return;
    std::shared_ptr<T> keep(ob.release());
    unassignLater([keep]() mutable { keep.reset(); }, delay);
  }
  void unassignLater(std::function<void()> free, int32_t delay);
  // Disables the timer, frees it and clears the variable in every case.
  template <class Timer> void unassignTimer(std::unique_ptr<Timer>& timer) {
    if (timer) {
      try {
        timer->SetEnabled(false);
      } catch (...) {
      }
      unassign(timer, false);
    }
    timer.reset();
  }
  template <class T> bool unassign(std::shared_ptr<T>& ob) {
    ob.reset();
    return true;
  }

protected:
  TosFreeing() = default;
  ~TosFreeing() = default;
  TosFreeing(const TosFreeing&) = delete;
  TosFreeing& operator=(const TosFreeing&) = delete;

  bool unassignFailed(bool freeing, const std::string& step, bool showerror,
                      const std::string& context, const std::string& what);
  void lastUnassignSet(const std::string& cls);
};

// The freeing topic of the environment object `os`; valid only between
// createOs() and freeOs().
TosFreeing& osFreeing();

} // namespace korvane
