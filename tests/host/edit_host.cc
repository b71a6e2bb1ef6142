// A host program that edits a method file through the public edit
// transaction only (velmaris.h), as a lab's own application would: the
// C++ face of the tests that hold every face to one outcome per hazard.
//
//   edit_host set FILE WAVELENGTH [--force]
//       sets the UV detector's first wavelength in one edit.
//   edit_host save FILE WAVELENGTH [--force]
//       loads FILE, waits for a line on standard input, then saves the
//       changed method back over FILE with the stamp of its load.
//
// Exit 0 when the file changed; 3, with "FILE: reason" on standard error,
// when the edit was refused or failed; 2 for a usage error.
#include <cstdlib>
#include <iostream>
#include <string>

#include "velmaris.h"

namespace {

int Refused(const std::string& file, const velmaris::MethodFileEdit& edit) {
  const std::string reason =
      edit.LastFailure() == velmaris::MethodFileEdit::Failure::kLoad
          ? edit.LoadError().ToString()
          : edit.Reason();
  std::cerr << file << ": " << reason << "\n";
  return 3;
}

void SetWavelength(CVelMarisMethod& method, int wavelength) {
  CVelMarisUVDetectorMethod detector;
  method.GetUVDetector(detector);
  detector.m_Wavelength1 = wavelength;
  method.SetUVDetector(detector);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::cerr << "usage: edit_host set|save FILE WAVELENGTH [--force]\n";
    return 2;
  }
  const std::string action = argv[1];
  const std::string file = argv[2];
  const int wavelength = std::atoi(argv[3]);
  velmaris::MethodFileEdit::Options options;
  options.m_Force = argc == 5 && std::string(argv[4]) == "--force";
  if (action == "set") {
    velmaris::MethodFileEdit edit;
    if (!edit.Open(file, options)) return Refused(file, edit);
    SetWavelength(edit.Method(), wavelength);
    if (!edit.Commit()) return Refused(file, edit);
    return 0;
  }
  if (action == "save") {
    CVelMarisMethod method;
    velmaris::MethodFileStamp stamp;
    PersistError error;
    if (velmaris::MethodFileEdit::Load(file, method, &stamp, &error) != 1) {
      std::cerr << file << ": " << error.ToString() << "\n";
      return 3;
    }
    std::cout << "loaded" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    SetWavelength(method, wavelength);
    options.m_Mode = velmaris::MethodFileEdit::Mode::kReplace;
    options.m_Expected = &stamp;
    velmaris::MethodFileEdit edit;
    if (!edit.Open(file, options) || !edit.Commit(&method)) return Refused(file, edit);
    return 0;
  }
  std::cerr << "usage: edit_host set|save FILE WAVELENGTH [--force]\n";
  return 2;
}
