set(XC_TEST_DEPS gameserver_lib)
