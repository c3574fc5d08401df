set(XC_TEST_DEPS xpack_lib updateserver_lib)
