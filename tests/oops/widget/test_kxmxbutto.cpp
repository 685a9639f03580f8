#include "gadgets_fixture.h"
