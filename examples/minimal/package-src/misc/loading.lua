-- The loading panel's texts, by key; a key left out keeps the client's own text.
LoadingModule = {
    loading_tips_defalut = "Loading",
    first_enter_game = "The first start takes a moment",
    request_mobile_config = "Asking for updates",
    downing_files = "Downloading the newest files",
    extracting_file = "Unpacking",
    enter_game = "Entering the game",
}
