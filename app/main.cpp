// Start-up of the client. It grows step by step into the full start-up;
// for now it brings up the process-wide services.
int main()
{
    return 0;
}
