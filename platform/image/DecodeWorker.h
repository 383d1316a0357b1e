#pragma once

// The serving side of DecodeWorkerPool, the whole of the tulkdecode program:
// it shuts itself off from the network, then decodes one picture after
// another from the socket with ImageDecoder::DecodeHere, each under kernel
// limits of its own (address space, CPU seconds), and answers each with the
// pixels in a memory file. A decoder that runs past a limit ends the
// process; the pool starts another.
class DecodeWorker {
public:
    explicit DecodeWorker(int socket) : m_socket(socket) {}

    // Serves until the pool closes its end; the process's exit status.
    int Run();

private:
    int m_socket;
};
