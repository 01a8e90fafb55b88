# Encoder, file meta information and file writer, PDU parts and presentation
# contexts, socket transport: sources of the codec library and their tests. Included from this
# folder's CMakeLists.txt once toolkit_codec and codec_tests exist.
target_sources(toolkit_codec PRIVATE
    src/association_net.cpp
    src/deflate.cpp
    src/encoder.cpp
    src/file_meta.cpp
    src/file_writer.cpp
    src/level_writer.cpp
    src/pdu.cpp
    src/presentation_context.cpp
    src/socket.cpp
    src/vr_refresh.cpp
    src/write_api.cpp
)

if(TARGET codec_tests)
    target_sources(codec_tests PRIVATE
        tests/encoder_family_test.cpp
        tests/pdu_association_test.cpp
        tests/roundtrip_corpus_test.cpp
        tests/roundtrip_dcmdump_test.cpp
        tests/socket_release_test.cpp
        tests/socket_transport_test.cpp
        tests/vr_refresh_test.cpp
        tests/write_corpus_test.cpp
        tests/write_file_test.cpp
    )
    target_link_libraries(codec_tests PRIVATE tarvex_testsupport)
endif()
