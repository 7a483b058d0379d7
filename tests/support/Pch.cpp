// The object that test_pch needs to precompile GoogleTest's header for the test programs.
