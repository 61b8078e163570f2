// An empty program, built and linked like the probe, as the baseline for its benchmark.
int main()
{
    return 0;
}
