// The program: one application object, then its event loop. The program reads no arguments
// (the toolkit gets the program name only).
#include <wx/app.h>

#include "app/app.h"
#include "platform/process.h"

int main(int, char** argv) {
  // A build must not outlive the program, whatever ends it.
  vellumark::end_children_on_termination_signals();
  wxApp::SetInstance(new vellumark::App);
  int argc = 1;
  return wxEntry(argc, argv);
}
