# Encoder, file meta information, PDU parts and presentation contexts, socket
# transport: sources of the codec library and their tests. Included from this
# folder's CMakeLists.txt once toolkit_codec and codec_tests exist.
target_sources(toolkit_codec PRIVATE
    src/association_net.cpp
    src/encoder.cpp
    src/file_meta.cpp
    src/pdu.cpp
    src/presentation_context.cpp
    src/socket.cpp
)

if(TARGET codec_tests)
    target_sources(codec_tests PRIVATE
        tests/encoder_family_test.cpp
        tests/pdu_association_test.cpp
        tests/roundtrip_corpus_test.cpp
        tests/roundtrip_dcmdump_test.cpp
        tests/socket_release_test.cpp
        tests/socket_transport_test.cpp
    )
endif()
