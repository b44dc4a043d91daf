// The C hosts' record header, compiled as C99 (c_records.c), against the
// driver's own records: every field at the same offset with the same size,
// every record the same size. The C header pins its offsets itself; this
// keeps the two statements in step.
#include <gtest/gtest.h>

#include <string>

#include "c_records.h"
#include "entry/records.h"

extern "C" const Ramp8Layout ramp8CLayout[];
extern "C" const unsigned ramp8CLayoutCount;

namespace {

#define X(record, field) {#record "." #field, offsetof(record, field), sizeof(record::field)},
#define S(record) {#record, 0, sizeof(record)},
const Ramp8Layout kLayout[] = {RAMP8_RECORD_FIELDS RAMP8_RECORD_SIZES};
#undef X
#undef S

TEST(CRecords, TheCHeaderLaysOutEveryFieldAsTheDriverDoes) {
  ASSERT_EQ(ramp8CLayoutCount, sizeof kLayout / sizeof kLayout[0]);
  for (unsigned i = 0; i < ramp8CLayoutCount; ++i) {
    EXPECT_EQ(std::string(ramp8CLayout[i].name), kLayout[i].name);
    EXPECT_EQ(ramp8CLayout[i].offset, kLayout[i].offset) << kLayout[i].name;
    EXPECT_EQ(ramp8CLayout[i].size, kLayout[i].size) << kLayout[i].name;
  }
}

}  // namespace
