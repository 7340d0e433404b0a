// The program: one application object, then its event loop. The program reads no arguments
// (the toolkit gets the program name only).
#include <wx/app.h>

#include "app/app.h"

int main(int, char** argv) {
  wxApp::SetInstance(new vellumark::App);
  int argc = 1;
  return wxEntry(argc, argv);
}
