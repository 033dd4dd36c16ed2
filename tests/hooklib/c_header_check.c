/* Compiled as C: the library's headers must stay plain C. */
#include "zelta_keyboard.h"
#include "zeltalib.h"

uint32_t zelta_c_header_check(void) {
    return GETZELTAVERSION();
}
