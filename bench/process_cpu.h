#pragma once
// What the benchmark reports about its own CPU use and the machine's.
// User plus system CPU time this process has used so far, in seconds.
double process_cpu_seconds();
// The same for another process that still runs; negative where it cannot be read.
double process_cpu_seconds(long long pid);
// The same for the child processes that have ended and been waited for;
// negative where the system keeps no such account.
double ended_children_cpu_seconds();
// The machine's load average over the last minute; negative where there is none.
double one_minute_load();
