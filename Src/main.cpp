/*
 * Hands the program's entry point to the toolkit, which creates MyApp.
 */
#include "QelNorm.h"

wxIMPLEMENT_APP(MyApp);
