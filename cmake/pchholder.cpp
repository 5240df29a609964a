// The one source of an object library whose only product is a compiled header that several
// test programs share (see fraxo_test_pch in FraxoOptions.cmake).
