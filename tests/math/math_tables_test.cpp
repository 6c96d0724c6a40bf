// Every constant table of the library's own elementary functions against GNU MPFR: double-double
// entries must be (v rounded to 53 bits, or 27 where the table says so; the rest rounded), and the
// long expansions must be v's leading bits.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstdint>

#include "base/math_tables.h"

namespace quorix::math {
namespace {

// Working precision for every exact value, far beyond the 106 bits of a double-double, so each
// rounding below is decided by the true value rather than by MPFR's own error.
constexpr mpfr_prec_t kBits = 3000;

// Owns one mpfr_t at kBits. Copying is deleted because mpfr_clear in the destructor frees the
// number's storage, and a copy would free it twice.
class Big {
 public:
  Big() { mpfr_init2(value_, kBits); }
  ~Big() { mpfr_clear(value_); }
  Big(const Big&) = delete;
  Big& operator=(const Big&) = delete;
  mpfr_ptr get() { return value_; }

 private:
  mpfr_t value_;
};

// Splits exact as hi, the value rounded to nearest at hiBits and then read as a double (hiBits is
// at most 53, so the read does not round again), and lo, the remainder exact − hi rounded once to
// nearest. With hiBits 27 the table's hi has only 27 significant bits.
void ExpectDoubleDouble(mpfr_ptr exact, DoubleDouble entry, const char* table, int32_t j, mpfr_prec_t hiBits = 53) {
  Big rest;
  mpfr_t rounded;
  mpfr_init2(rounded, hiBits);
  mpfr_set(rounded, exact, MPFR_RNDN);
  const double hi = mpfr_get_d(rounded, MPFR_RNDN);
  mpfr_clear(rounded);
  mpfr_sub_d(rest.get(), exact, hi, MPFR_RNDN);
  const double lo = mpfr_get_d(rest.get(), MPFR_RNDN);
  EXPECT_EQ(entry.hi, hi) << table << "[" << j << "]";
  EXPECT_EQ(entry.lo, lo) << table << "[" << j << "]";
}

TEST(MathTables, DoubleDoubleEntries) {
  Big argument;
  Big value;
  for (int32_t j = 0; j < kExp2TableSize; ++j) {
    mpfr_set_si(argument.get(), j, MPFR_RNDN);
    // Exact argument j/kExp2TableSize, so entry j is 2^(j/kExp2TableSize).
    mpfr_div_ui(argument.get(), argument.get(), kExp2TableSize, MPFR_RNDN);
    mpfr_exp2(value.get(), argument.get(), MPFR_RNDN);
    ExpectDoubleDouble(value.get(), kExp2Table[j], "exp2", j, 27);
  }
  for (int32_t j = 0; j < kAtanTableSize; ++j) {
    mpfr_set_si(argument.get(), j, MPFR_RNDN);
    // Dividing by size − 1 puts both ends in the table: j = 0 gives atan 0, and the last j gives
    // atan 1 = π/4.
    mpfr_div_ui(argument.get(), argument.get(), kAtanTableSize - 1, MPFR_RNDN);
    mpfr_atan(value.get(), argument.get(), MPFR_RNDN);
    ExpectDoubleDouble(value.get(), kAtanTable[j], "atan", j);
  }
  for (int32_t j = 0; j < kSinCosTableSize; ++j) {
    mpfr_set_si(argument.get(), j, MPFR_RNDN);
    // The sin and cos tables are sampled at j/64.
    mpfr_div_ui(argument.get(), argument.get(), 64, MPFR_RNDN);
    mpfr_sin(value.get(), argument.get(), MPFR_RNDN);
    ExpectDoubleDouble(value.get(), kSinTable[j], "sin", j, 27);
    mpfr_cos(value.get(), argument.get(), MPFR_RNDN);
    ExpectDoubleDouble(value.get(), kCosTable[j], "cos", j, 27);
  }
}

// Each word is the integer part of what remains, and the fraction is then scaled by 2^32. For pi,
// word 0 is 3 and each later word holds the next 32 fraction bits. For 2/pi, word 0 is 0.
void ExpectWords(mpfr_ptr exact, const uint32_t* words, int32_t count, const char* name) {
  Big rest;
  Big whole;
  mpfr_set(rest.get(), exact, MPFR_RNDN);
  for (int32_t i = 0; i < count; ++i) {
    mpfr_floor(whole.get(), rest.get());
    EXPECT_EQ(words[i], mpfr_get_ui(whole.get(), MPFR_RNDN)) << name << " word " << i;
    mpfr_sub(rest.get(), rest.get(), whole.get(), MPFR_RNDN);
    mpfr_mul_2ui(rest.get(), rest.get(), 32, MPFR_RNDN);
  }
}

TEST(MathTables, LongExpansions) {
  Big value;
  mpfr_const_pi(value.get(), MPFR_RNDN);
  ExpectWords(value.get(), kPiWords, kConstantWords, "pi");
  mpfr_const_log2(value.get(), MPFR_RNDN);
  ExpectWords(value.get(), kLn2Words, kConstantWords, "ln2");
  mpfr_const_pi(value.get(), MPFR_RNDN);
  mpfr_ui_div(value.get(), 2, value.get(), MPFR_RNDN);
  ExpectWords(value.get(), kTwoOverPiWords, kTwoOverPiWordCount, "2/pi");
}

}  // namespace
}  // namespace quorix::math
