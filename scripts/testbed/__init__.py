"""Throwaway servers and accounts on this machine that the tests and the benchmarks both stand up."""
