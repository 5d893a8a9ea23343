#include <gtest/gtest.h>

#include "data/database.h"

TEST(Database, Placeholder) { SUCCEED(); }
