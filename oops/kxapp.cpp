// The application record and its information lines.
#include "kxapp.h"

extern "C" {
KxAPP *KxApplicationContext = nullptr;
}
