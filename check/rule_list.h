// The one list of the rules the layer checks: for each, the enumerator, the name that
// reports carry, the heading of docs/host-guide.md that writes the rule (as its
// link anchor), and the rule in words. Everything that names a rule is made from
// this list, so a rule cannot exist without its row.
#pragma once

// WAVREAD_CHECK_RULES(RULE): RULE(enumerator, name, guide anchor, words) once per rule.
#define WAVREAD_CHECK_RULES(RULE)                                                                      \
  RULE(InstanceHeader, "instance-header", "the-call-sequence",                                          \
       "the host fills the header (base table, hostCallback, hostAllocator) before InitReaderInstance") \
  RULE(InstanceBlock, "instance-block", "record-layouts",                                               \
       "the instance block has the size DllGetClassForm gives and is aligned to the pointer size")      \
  RULE(InterfaceBeforeInit, "interface-before-init", "the-call-sequence",                               \
       "DllGetInterface only on an instance that InitReaderInstance has initialised")                   \
  RULE(InterfaceAfterTerm, "interface-after-term", "the-call-sequence",                                 \
       "no DllGetInterface on an instance after TermReaderInstance")                                    \
  RULE(TermWithoutInit, "term-without-init", "the-call-sequence",                                       \
       "TermReaderInstance once, on an instance that InitReaderInstance has initialised")               \
  RULE(TermWithLiveObjects, "term-with-live-objects", "who-owns-what",                                  \
       "TermReaderInstance only once every interface object of the instance is gone")                   \
  RULE(CallAfterRelease, "call-after-release", "who-owns-what", "no call on an object after its last Release") \
  RULE(ReleaseBeyondReferences, "release-beyond-references", "who-owns-what",                           \
       "Release only a reference the host holds (an object handed over by TakeStream comes with none)") \
  RULE(LiveObject, "live-object", "who-owns-what",                                                      \
       "every reference the host got is given back before the module is unloaded")                      \
  RULE(NullArgument, "null-argument", "who-owns-what", "pointer arguments the module writes or reads are not null") \
  RULE(ReceptorKind, "receptor-kind", "what-each-host-service-must-do",                                 \
       "ReadSound's receptor is of the kind passed with it")                                            \
  RULE(AllocatorBlock, "allocator-block", "what-each-host-service-must-do",                             \
       "Alloc answers a block aligned at least to the pointer size, or null")                           \
  RULE(NullObjectAnswer, "null-object", "what-each-host-service-must-do",                               \
       "a host call that answers 0 stores an object in its out argument")                               \
  RULE(StreamOverDelivery, "stream-delivered-more", "what-each-host-service-must-do",                   \
       "a stream's Read delivers at most the count asked")                                              \
  RULE(StreamShortRead, "stream-short-read", "what-each-host-service-must-do",                          \
       "a stream's Read that answers 0 delivers the count asked unless it reaches the stream's end")    \
  RULE(StreamPosition, "stream-position", "what-each-host-service-must-do",                             \
       "a stream's position moves by the bytes read and to the position set")                          \
  RULE(BufferLent, "buffer-lent", "what-each-host-service-must-do",                                     \
       "GetBuffer answering 0 lends a buffer, and room in it at least every other piece")               \
  RULE(QueryInterfaceReference, "query-interface-reference", "who-owns-what",                           \
       "a QueryInterface answer carries a reference for the caller")                                    \
  RULE(ConcurrentCalls, "concurrent-calls", "limits-a-host-must-respect",                               \
       "one instance, and the objects of one instance, are called from one thread at a time")
