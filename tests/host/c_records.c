/* The host records as a C compiler lays them out from the C hosts' header
 * (compiled as C99), for the comparison in c_records_test.cpp. */
#include "../../host/c/ramp8.h"
#include "c_records.h"

#define X(record, field) {#record "." #field, offsetof(record, field), sizeof(((record*)0)->field)},
#define S(record) {#record, 0, sizeof(record)},
const struct Ramp8Layout ramp8CLayout[] = {RAMP8_RECORD_FIELDS RAMP8_RECORD_SIZES};
const unsigned ramp8CLayoutCount = sizeof ramp8CLayout / sizeof ramp8CLayout[0];
