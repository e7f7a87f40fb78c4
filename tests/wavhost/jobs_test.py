"""wavhost info --jobs N: many files, bad ones among them, read on several threads at
once, print exactly what one worker prints (stdout, stderr, exit status), in the order
of the arguments. A count that is not 1 to 256 is a usage error."""
from wavhost_run import expect_equal, expect_match, main, sample, sample_table, samples_path, tool_path, wavhost

# Every sample four times over, with a file that is not a WAV file and a missing one in
# between, so that the workers finish out of order.
FILES = []
for round in range(4):
    FILES += [sample(row.name) for row in sample_table()]
    FILES += [tool_path(samples_path("not_a_wav.txt")), tool_path(samples_path(f"missing-{round}.wav"))]


def lines(text):
    return len(text.rstrip("\n").split("\n")) if text.rstrip("\n") else 0


def as_one_worker():
    for form in [[], ["--json"]]:
        one = wavhost("info", *form, "--jobs", "1", *FILES).expect(1, f"info {form} --jobs 1 with bad files")
        if form:
            # With --json the objects tell of the bad files, and stderr stays quiet.
            expect_equal(lines(one.err), 0, "info --json --jobs 1: nothing on stderr")
            expect_equal(lines(one.out), len(FILES), "info --json --jobs 1: an object for each file")
        else:
            expect_equal(lines(one.err), 8, "info --jobs 1: a stderr line for each bad file")
        for jobs in ["2", "4", "16"]:
            many = wavhost("info", *form, "--jobs", jobs, *FILES).expect(1, f"info {form} --jobs {jobs}")
            expect_equal(many.out, one.out, f"info {form} --jobs {jobs} stdout")
            expect_equal(many.err, one.err, f"info {form} --jobs {jobs} stderr")
    # Without --jobs the output is the same as with one worker.
    expect_equal(wavhost("info", *FILES).out, wavhost("info", "--jobs=1", *FILES).out, "info without --jobs stdout")


def counts():
    """More workers than files, and good files only: exit 0; a count that is not 1 to
    256 is refused."""
    pcm16 = sample("pcm16")
    run = wavhost("info", "--jobs", "8", pcm16).expect(0, "info --jobs 8 with one file")
    expect_match(run.out, r"^[^\n]*pcm16\.wav\n.*  encoding +PCM\n", "info --jobs 8 with one file")
    for count in ["0", "257", "x", "-1"]:
        run = wavhost("info", "--jobs", count, pcm16).expect(2, f"info --jobs {count}")
        expect_match(run.err, "--jobs needs a thread count from 1 to 256", f"info --jobs {count} stderr")


if __name__ == "__main__":
    main([as_one_worker, counts])
