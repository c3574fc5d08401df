-- The loading panel's texts, run by the panel before it shows (the package stores it scrambled).
-- Keys the panel finds missing keep their built-in Chinese defaults.
LoadingModule = {
    loading_tips_defalut = "Updating...",
    loading_CURRENT_LOAING_PROCCESS = "Total",
    confirm_update = "OK",
    cancel_update = "Cancel",
    one_key_clear_cache = "Clear cache",
    log_upload = "Upload logs",
    tips_upload_text = "Logs uploaded",
}
