// The base of a suite whose every test connects over TLS: the certificates of TestPki,
// made once for the suite and trusted until it ends.
#pragma once

#include <gtest/gtest.h>

#include "support/test_ca.h"

class PkiSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        pki = new TestPki;
        ASSERT_TRUE(pki->CreateTrusted()) << pki->error;
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }

    static inline TestPki* pki = nullptr;
};
