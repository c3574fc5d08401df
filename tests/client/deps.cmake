set(XC_TEST_DEPS xpack_lib)
