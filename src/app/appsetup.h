#pragma once
// Process-wide setup shared by the program and the tests: title, fonts,
// Chinese texts of the standard dialog buttons.
namespace AppSetup {
void prepare();
}
