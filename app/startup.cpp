#include "app/startup.h"

#include <QtGlobal>
#include <cstdio>

#include "app/UnitMain.h"
#include "settings/UnitEditDevice.h"
#include "wsf/window/UnitWSF.h"

Windows::Windows() = default;
Windows::~Windows() { reset(); }
Windows::Windows(Windows&&) noexcept = default;
Windows& Windows::operator=(Windows&& other) noexcept {
  reset();
  form1 = std::move(other.form1);
  form2 = std::move(other.form2);
  form3 = std::move(other.form3);
  return *this;
}

void Windows::reset() {
  // The main window owns the UDP client the dialog uses: drop the dialogs first.
  form3.reset();
  form2.reset();
  form1.reset();
}

Windows createWindows() {
  Windows w;
  w.form1 = std::make_unique<TForm1>();
  w.form2 = std::make_unique<TForm2>();
  w.form3 = std::make_unique<TForm3>();
  w.form1->setDialogs(w.form2.get(), w.form3.get());
  w.form2->setUnitLink(w.form1.get());
  w.form2->setBuilder(w.form3.get());
  return w;
}

